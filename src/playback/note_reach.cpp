/*
 * Works out how long a struck note rings along the run's schedule, and whether it is struck at
 * all. noteReach walks the track's beats in play order across the timeline's road steps, extending
 * the end through ties and legato slides and recording a glide point for each slide. applyReach
 * turns that schedule time into run nanoseconds, clipped at a looped passage's end. HeardStrings
 * keeps a per-track bitmask of sounded strings across a run, so a tie or slide into a string not
 * yet heard is still struck; continuesLegatoSlide checks the beat just before.
 */
#include "playback/note_reach.h"

#include <algorithm>
#include <limits>

namespace corvanta::playback {
namespace {

// A chain of ties and legato slides longer than this is cut: no real score holds one note
// for hundreds of beats, and a hostile one must not make every note walk the whole song.
constexpr int kMaxHops = 256;
// A slide looks this many beats ahead for the note it goes to.
constexpr int kSlideReach = 4;

constexpr std::int64_t kShiftSlide = 1;
constexpr std::int64_t kLegatoSlide = 2;

// Looks a track beat up in the song: the road step names the written measure, and a step, track,
// measure or beat out of range gives null instead of a bad index.
const song::BeatData* beatAt(const song::Song& song, const Timeline& timeline, TrackBeat at)
{
    if (at.step >= timeline.steps() || at.track >= song.Tracks.size())
        return nullptr;
    const auto measure = static_cast<std::size_t>(timeline.road().steps[at.step].measure);
    const song::Track& t = song.Tracks[at.track];
    if (measure >= t.Measures.size() || at.beat >= t.Measures[measure].Beats.size())
        return nullptr;
    return &t.Measures[measure].Beats[at.beat];
}

// The first note of that beat on `string`; null when the beat is missing or has no note on it.
const song::NoteData* noteOn(const song::Song& song, const Timeline& timeline, TrackBeat at,
                             std::int64_t string)
{
    const song::BeatData* beat = beatAt(song, timeline, at);
    if (beat == nullptr)
        return nullptr;
    for (const song::NoteData& n : beat->Notes)
        if (n.String == string)
            return &n;
    return nullptr;
}

// Moves `at` back one beat in play order, crossing to the last beat of the previous road step;
// false at the first step or when that step has no beats for the track, with `at` left unchanged.
bool previousTrackBeat(const Timeline& timeline, TrackBeat& at)
{
    if (at.beat > 0) {
        --at.beat;
        return true;
    }
    if (at.step == 0)
        return false;
    const std::size_t beats = timeline.trackBeats(at.step - 1, at.track);
    if (beats == 0)
        return false;
    --at.step;
    at.beat = beats - 1;
    return true;
}

} // namespace

bool nextTrackBeat(const Timeline& timeline, TrackBeat& at)
{
    // Steps within the current road step first; only past its last beat does it move to beat 0 of
    // the next step.
    if (at.beat + 1 < timeline.trackBeats(at.step, at.track)) {
        ++at.beat;
        return true;
    }
    if (at.step + 1 >= timeline.steps() || timeline.trackBeats(at.step + 1, at.track) == 0)
        return false;
    ++at.step;
    at.beat = 0;
    return true;
}

NoteReach noteReach(const song::Song& song, const Timeline& timeline, TrackBeat at,
                    const song::NoteData& note)
{
    NoteReach r;
    const auto own = timeline.trackBeat(at.step, at.track, at.beat);
    // Without a timed beat the reach stays all zero.
    if (!own)
        return r;
    r.start = own->start;
    r.ownEnd = own->end;
    r.end = own->end;

    // cur is the last beat the sound has reached and sounding the note heard there, whose slide
    // type decides the next hop.
    TrackBeat cur = at;
    const song::NoteData* sounding = &note;
    // The fret now heard: a tied continuation keeps its origin's, whatever it carries itself.
    std::int64_t fret = note.Fret;
    std::int64_t offset = 0;
    for (int hop = 0; hop < kMaxHops; ++hop) {
        TrackBeat next = cur;
        if (!nextTrackBeat(timeline, next))
            break;
        const song::NoteData* n = noteOn(song, timeline, next, note.String);
        const auto nextTime = timeline.trackBeat(next.step, next.track, next.beat);
        // A tied note on the next beat extends the sound to that beat's end, with no glide.
        if (n != nullptr && n->TieDestination) {
            r.end = nextTime->end;
            cur = next;
            sounding = n;
            continue;
        }
        const std::int64_t slide = sounding->SlideType;
        if (slide != kShiftSlide && slide != kLegatoSlide)
            break;
        TrackBeat target = next;
        const song::NoteData* to = n;
        // An empty next beat on the string is skipped: the search looks at most kSlideReach beats
        // ahead in total, `next` included.
        for (int k = 1; to == nullptr && k < kSlideReach; ++k) {
            if (!nextTrackBeat(timeline, target))
                break;
            to = noteOn(song, timeline, target, note.String);
        }
        // A slide into a tied note, or into nothing within reach, ends the chain without a glide.
        if (to == nullptr || to->TieDestination)
            break;
        // Offsets add up against the struck fret: 5 sliding legato to 7 on the next beat and then
        // to 4 gives glides of +2 and -1.
        offset += to->Fret - fret;
        // The glide arrives at the end of the sound so far, before r.end moves on.
        r.glides.push_back({r.end, offset});
        // A shift slide strikes its target; so does a legato one whose target comes after a gap.
        if (slide != kLegatoSlide || !(target == next))
            break;
        // A legato slide into the very next beat carries on: the target's fret becomes the
        // reference and its beat's end the new end.
        fret = to->Fret;
        r.end = nextTime->end;
        cur = next;
        sounding = to;
    }
    return r;
}

void applyReach(NoteSound& sound, const NoteReach& reach, double factor,
                std::chrono::nanoseconds cut)
{
    auto span = [&](std::chrono::nanoseconds to) {
        // The end is the smaller of `to` and the cut, and a cut before the start gives 0; the
        // distance from the start is then scaled, so start 1 s, end 1.5 s and factor 2 give 1e9
        // ns, clamped to the int64 range from 0.
        const std::chrono::nanoseconds end = std::min(to, std::max(cut, reach.start));
        const long double ns = static_cast<long double>((end - reach.start).count()) * factor;
        constexpr auto hi = static_cast<long double>(std::numeric_limits<std::int64_t>::max());
        return static_cast<std::int64_t>(std::clamp(ns, 0.0L, hi));
    };
    sound.lengthNs = span(reach.ownEnd);
    sound.soundingNs = span(reach.end);
    sound.glides.clear();
    for (const GlidePoint& g : reach.glides)
        if (g.at < cut)
            sound.glides.push_back({span(g.at), g.semitones});
}

void HeardStrings::Mark(NoteSound& sound, const song::Song& song, const Timeline& timeline,
                        TrackBeat at, const song::NoteData& note)
{
    // A track beyond the vector grows it with empty masks, so Mark works even without a Reset for
    // that many tracks.
    if (heard_.size() <= at.track)
        heard_.resize(at.track + 1, 0);
    const std::uint64_t bit =
        note.String >= 0 && note.String < 64 ? std::uint64_t{1} << note.String : 0;
    // Whether the string had sounded is read before this note marks it, so a note never carries on
    // its own sound.
    const bool carried = bit != 0 && (heard_[at.track] & bit) != 0;
    heard_[at.track] |= bit;
    sound.tieHeld = carried && note.TieDestination;
    sound.slideDestination = carried && continuesLegatoSlide(song, timeline, at, note);
}

bool continuesLegatoSlide(const song::Song& song, const Timeline& timeline, TrackBeat at,
                          const song::NoteData& note)
{
    // A tie destination is handled as a tie, so it is never also a slide destination.
    if (note.TieDestination)
        return false;
    TrackBeat prev = at;
    if (!previousTrackBeat(timeline, prev))
        return false;
    const song::NoteData* before = noteOn(song, timeline, prev, note.String);
    return before != nullptr && before->SlideType == kLegatoSlide;
}

} // namespace corvanta::playback
