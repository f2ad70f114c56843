#pragma once

#include "core/event_data.h"
#include "core/event_names.h"
#include "song/song.h"

#include <cstdint>
#include <string_view>
#include <vector>

// Names and payload builders of the events the sequencer and the transport publish. Builders
// take 0-based measure and beat indexes and write them counted from 1; only "track" stays
// 0-based.
namespace corvanta::playback {

using core::kBeatEvent;
using core::kBeatInMeasureEvent;
using core::kCountInEvent;
using core::kMetronomePulseEvent;
using core::kNoteEvent;
using core::kPlaybackSeekEvent;
using core::kPlaybackStartEvent;
using core::kPlaybackStopEvent;

// The measure's time signature as consumers read it: 0 or below counts as 4.
std::int64_t measureNumerator(const song::MeasureData& measure);
std::int64_t measureDenominator(const song::MeasureData& measure);

// "type", "value" and "points" (each point "position", "value", "vibrato").
core::EventMap curveMap(const song::BendEnvelope& curve);

// The six song keys shared by `file.open` and `playback.start`: "title", "artist", "album",
// "tempo", "time_signature", "key_signature".
core::EventMap songMap(const song::Song& song, std::int64_t tempo);

// `playback.start`: "song", "start_measure", "start_beat" (the requested, unclamped position).
core::EventData playbackStartPayload(const song::Song& song, std::int64_t tempo,
                                     std::int64_t startMeasure, std::int64_t startBeat);

// `beat`: "beat_number" (already counted from 1) and "total_beats".
core::EventData beatPayload(std::int64_t beatNumber, std::int64_t totalBeats);

// `beat.in_measure`: fourteen keys, fifteen when the beat has a tremolo bar.
core::EventData beatInMeasurePayload(const song::MeasureData& measure, std::int64_t measureIndex,
                                     std::int64_t beatIndex, std::int64_t beatTick);

// `note`: twenty-six keys plus "tremolo_bar", "bend", "trill", "grace_note" when present.
core::EventData notePayload(std::int64_t track, std::int64_t measureIndex, std::int64_t beatIndex,
                            const song::BeatData& beat, const song::NoteData& note);

// What sounding a note needs besides the note itself.
struct NoteSound
{
    song::TrackInstrument instrument;
    // The track is muted (or another is soloed): the note is shown but not sounded.
    bool muted = false;
    // When the note is due on the sequencer's clock, in nanoseconds; 0 when unknown.
    std::int64_t dueNs = 0;
    // How long the note's own beat lasts, and how long the note sounds (its tied continuations
    // and the notes a legato slide runs into included), at the tempo that plays, in
    // nanoseconds; 0 when unknown.
    std::int64_t lengthNs = 0;
    std::int64_t soundingNs = 0;
    // Where a shift or legato slide glides to: nanoseconds from the note's start at which the
    // pitch arrives, and semitones from the struck pitch. Empty when the note does not slide
    // to a next note.
    struct Glide
    {
        std::int64_t atNs = 0;
        std::int64_t semitones = 0;
    };
    std::vector<Glide> glides;
    // A legato slide runs into this note: it carries on that sound and is not struck.
    bool slideDestination = false;
    // The note continues a tied note that was heard: it carries on that sound and is not
    // struck. False for a tie whose first note was not played, as where playback starts on it.
    bool tieHeld = false;
};

// `note` as the sequencer publishes it: the `notePayload` keys plus "drum", the track's
// "program", "bank", "percussion", "volume" and "pan", "muted", "due_ns", "length_ns",
// "sounding_ns" and "slide_destination"; a note that slides to a next note also has "slide_to"
// (semitones to it) and "glide" (each point "at_ns" and "semitones").
core::EventData soundingNotePayload(std::int64_t track, std::int64_t measureIndex,
                                    std::int64_t beatIndex, const song::BeatData& beat,
                                    const song::NoteData& note, const NoteSound& sound);

// `beat.metronome_pulse`: "measure", "musical_beat" (already counted from 1), "numerator",
// "denominator".
core::EventData metronomePulsePayload(std::int64_t measureIndex, std::int64_t musicalBeat,
                                      std::int64_t numerator, std::int64_t denominator);

// `playback.count_in`: "click" (counted from 1), "clicks" (the bar's clicks), "measure" (the
// 0-based measure the bar leads into, written counted from 1), "numerator", "denominator".
core::EventData countInPayload(std::int64_t click, std::int64_t clicks, std::int64_t measureIndex,
                               std::int64_t numerator, std::int64_t denominator);

// `playback.stop`: "completed".
core::EventData playbackStopPayload(bool completed);

// `playback.seek`: "measure", "beat".
core::EventData playbackSeekPayload(std::int64_t measureIndex, std::int64_t beatIndex);

} // namespace corvanta::playback
