/*
 * Builds the event payloads the sequencer and transport publish, each an EventMap of named keys
 * wrapped by makeEventData. Measure and beat indexes arrive 0-based and are written plus one.
 * noteMap holds the keys shared by notePayload and soundingNotePayload, which adds the instrument,
 * timing and glide keys. curveMap renders bend and tremolo-bar envelopes for both beat and note
 * payloads.
 */
#include "playback/payloads.h"

namespace corvanta::playback {

using core::EventList;
using core::EventMap;
using core::makeEventData;

std::int64_t measureNumerator(const song::MeasureData& measure)
{
    // A Numerator of 0 or -3 is reported as 4; any positive value passes through unchanged.
    return measure.Numerator > 0 ? measure.Numerator : 4;
}

std::int64_t measureDenominator(const song::MeasureData& measure)
{
    return measure.Denominator > 0 ? measure.Denominator : 4;
}

// Points keep the envelope's order; an envelope with no points yields an empty "points" list.
EventMap curveMap(const song::BendEnvelope& curve)
{
    EventList points;
    points.reserve(curve.Points.size());
    for (const song::BendPoint& p : curve.Points)
        points.push_back(
            EventMap{{"position", p.Position}, {"value", p.Value}, {"vibrato", p.Vibrato}});
    return EventMap{{"type", curve.Type}, {"value", curve.Value}, {"points", std::move(points)}};
}

// The tempo comes from the caller rather than from the song, so a custom tempo can be reported in
// place of the written one.
EventMap songMap(const song::Song& song, std::int64_t tempo)
{
    return EventMap{
        {"title", song.Title},
        {"artist", song.Artist},
        {"album", song.Album},
        {"tempo", tempo},
        {"time_signature", song.TimeSignature},
        {"key_signature", song.KeySignature},
    };
}

core::EventData playbackStartPayload(const song::Song& song, std::int64_t tempo,
                                     std::int64_t startMeasure, std::int64_t startBeat)
{
    // startMeasure 0 and startBeat 2 are written as 1 and 3; neither is checked against the song.
    return makeEventData(EventMap{
        {"song", songMap(song, tempo)},
        {"start_measure", startMeasure + 1},
        {"start_beat", startBeat + 1},
    });
}

core::EventData beatPayload(std::int64_t beatNumber, std::int64_t totalBeats)
{
    // Both numbers pass through unchanged, since the caller already counts beat_number from 1.
    return makeEventData(EventMap{{"beat_number", beatNumber}, {"total_beats", totalBeats}});
}

core::EventData beatInMeasurePayload(const song::MeasureData& measure, std::int64_t measureIndex,
                                     std::int64_t beatIndex, std::int64_t beatTick)
{
    // at() throws std::out_of_range when beatIndex lies outside the measure's beats, a negative
    // index included once cast to size_t.
    const song::BeatData& beat = measure.Beats.at(static_cast<std::size_t>(beatIndex));
    // Beat keys come from the beat, while the repeat and signature keys come from its measure;
    // beat_tick is written as given.
    EventMap m{
        {"duration", beat.Duration},
        {"fade_in", beat.FadeIn},
        {"slap", beat.Slap},
        {"stroke_down", beat.StrokeDown},
        {"stroke_up", beat.StrokeUp},
        {"pick_stroke", beat.PickStroke},
        {"measure", measureIndex + 1},
        {"beat_in_measure", beatIndex + 1},
        {"beat_tick", beatTick},
        {"numerator", measureNumerator(measure)},
        {"denominator", measureDenominator(measure)},
        {"repeat_open", measure.RepeatOpen},
        {"repeat_close", measure.RepeatClose},
        {"repeat_alternative", measure.RepeatAlternative},
    };
    if (beat.TremoloBar)
        m.emplace("tremolo_bar", curveMap(*beat.TremoloBar));
    return makeEventData(std::move(m));
}

namespace {

// The keys every note event carries: position from the arguments, duration and stroke keys from
// the beat, and articulations and tie flags from the note.
EventMap noteMap(std::int64_t track, std::int64_t measureIndex, std::int64_t beatIndex,
                 const song::BeatData& beat, const song::NoteData& note)
{
    EventMap m{
        {"track", track},
        {"measure", measureIndex + 1},
        {"beat", beatIndex + 1},
        {"string", note.String},
        {"fret", note.Fret},
        {"duration", beat.Duration},
        {"fade_in", beat.FadeIn},
        {"slap", beat.Slap},
        {"stroke_down", beat.StrokeDown},
        {"stroke_up", beat.StrokeUp},
        {"hammer_on", note.HammerOn},
        {"pull_off", note.PullOff},
        {"slide_type", note.SlideType},
        {"vibrato", note.Vibrato},
        {"harmonic", note.Harmonic},
        {"palm_mute", note.PalmMute},
        {"let_ring", note.LetRing},
        {"staccato", note.Staccato},
        {"tapping", note.Tapping},
        {"dead_note", note.DeadNote},
        {"ghost_note", note.GhostNote},
        {"tie_origin", note.TieOrigin},
        {"tie_destination", note.TieDestination},
        {"tremolo_pick", note.TremoloPick},
        {"accentuated_note", note.AccentuatedNote},
        {"heavy_accentuated_note", note.HeavyAccentuatedNote},
    };
    // These optional parts are added only when present, so a consumer has to treat "tremolo_bar",
    // "bend", "trill" and "grace_note" as possibly absent.
    if (beat.TremoloBar)
        m.emplace("tremolo_bar", curveMap(*beat.TremoloBar));
    if (note.Bend)
        m.emplace("bend", curveMap(*note.Bend));
    if (note.Trill)
        m.emplace("trill",
                  EventMap{{"fret", note.Trill->Fret}, {"duration", note.Trill->Duration}});
    if (note.GraceNote) {
        const song::GraceNoteData& g = *note.GraceNote;
        m.emplace("grace_note", EventMap{{"fret", g.Fret},
                                         {"dynamic", g.Dynamic},
                                         {"duration", g.Duration},
                                         {"on_beat", g.OnBeat}});
    }
    return m;
}

} // namespace

core::EventData notePayload(std::int64_t track, std::int64_t measureIndex, std::int64_t beatIndex,
                            const song::BeatData& beat, const song::NoteData& note)
{
    return makeEventData(noteMap(track, measureIndex, beatIndex, beat, note));
}

core::EventData soundingNotePayload(std::int64_t track, std::int64_t measureIndex,
                                    std::int64_t beatIndex, const song::BeatData& beat,
                                    const song::NoteData& note, const NoteSound& sound)
{
    // Starting from the same map as notePayload gives both note events the same first keys before
    // the sound's fields are added.
    EventMap m = noteMap(track, measureIndex, beatIndex, beat, note);
    const song::TrackInstrument& ins = sound.instrument;
    m.emplace("drum", note.Drum);
    m.emplace("program", ins.Program);
    m.emplace("bank", ins.Bank);
    m.emplace("percussion", ins.Percussion);
    m.emplace("volume", ins.Volume);
    m.emplace("pan", ins.Pan);
    m.emplace("muted", sound.muted);
    // due_ns, length_ns and sounding_ns are 0 when the caller left them unknown.
    m.emplace("due_ns", sound.dueNs);
    m.emplace("length_ns", sound.lengthNs);
    m.emplace("sounding_ns", sound.soundingNs);
    m.emplace("slide_destination", sound.slideDestination);
    m.emplace("tie_held", sound.tieHeld);
    // slide_to repeats the first glide's semitones, the pitch the first slide reaches; later
    // legato glides show only in "glide".
    if (!sound.glides.empty()) {
        m.emplace("slide_to", sound.glides.front().semitones);
        EventList points;
        points.reserve(sound.glides.size());
        for (const NoteSound::Glide& g : sound.glides)
            points.push_back(EventMap{{"at_ns", g.atNs}, {"semitones", g.semitones}});
        m.emplace("glide", std::move(points));
    }
    return makeEventData(std::move(m));
}

core::EventData metronomePulsePayload(std::int64_t measureIndex, std::int64_t musicalBeat,
                                      std::int64_t numerator, std::int64_t denominator)
{
    // musical_beat is written as given, while the measure is counted from 1.
    return makeEventData(EventMap{{"measure", measureIndex + 1},
                                  {"musical_beat", musicalBeat},
                                  {"numerator", numerator},
                                  {"denominator", denominator}});
}

core::EventData countInPayload(std::int64_t click, std::int64_t clicks, std::int64_t measureIndex,
                               std::int64_t numerator, std::int64_t denominator)
{
    // click is written as given, already counted from 1 by the caller; only the measure gets plus
    // one.
    return makeEventData(EventMap{{"click", click},
                                  {"clicks", clicks},
                                  {"measure", measureIndex + 1},
                                  {"numerator", numerator},
                                  {"denominator", denominator}});
}

core::EventData playbackStopPayload(bool completed)
{
    // completed is true only for a run played to its end, and false when a run is stopped early.
    return makeEventData(EventMap{{"completed", completed}});
}

core::EventData playbackSeekPayload(std::int64_t measureIndex, std::int64_t beatIndex)
{
    // Both indexes are written counted from 1.
    return makeEventData(EventMap{{"measure", measureIndex + 1}, {"beat", beatIndex + 1}});
}

} // namespace corvanta::playback
