#pragma once

#include "playback/payloads.h"
#include "playback/timeline.h"
#include "song/song.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvanta::playback {

// A beat of one track at one road step, in the order a run plays them.
struct TrackBeat
{
    std::size_t step = 0;
    std::size_t track = 0;
    std::size_t beat = 0;

    bool operator==(const TrackBeat&) const = default;
};

// Where a slide arrives: at schedule time `at` the pitch has moved `semitones` away from the
// struck pitch.
struct GlidePoint
{
    std::chrono::nanoseconds at{0};
    std::int64_t semitones = 0;

    bool operator==(const GlidePoint&) const = default;
};

// How far a struck note's sound reaches along the run's schedule.
struct NoteReach
{
    std::chrono::nanoseconds start{0};
    // The end of the note's own beat.
    std::chrono::nanoseconds ownEnd{0};
    // The end of the last note it carries on into: tied continuations on the same string, and
    // the notes a legato slide runs into without a new attack.
    std::chrono::nanoseconds end{0};
    // For a shift or legato slide, where the pitch glides to: the next note on the same string,
    // arriving when the sliding note ends (one point per legato slide along the way).
    std::vector<GlidePoint> glides;
};

// Works out the reach of `note`, a note of beat `at` (which must exist in `timeline`), following
// the road map across bar lines and repeats. A tie continues only into the very next beat of the
// track with a tied note on the same string; a slide goes to the first note on the same string
// within the next few beats, and a legato slide carries the sound on into it only when that
// note's beat follows at once.
NoteReach noteReach(const song::Song& song, const Timeline& timeline, TrackBeat at,
                    const song::NoteData& note);

// True when `note` of beat `at` is reached by a legato slide from the note before it on the
// same string (the previous beat in play order), so it continues that sound and is not struck.
bool continuesLegatoSlide(const song::Song& song, const Timeline& timeline, TrackBeat at,
                          const song::NoteData& note);

// The strings of each track that have sounded a note since a run (or a loop pass) began. A tie
// or a legato slide into a string that has not carries on nothing that was heard: its note is
// struck.
class HeardStrings
{
public:
    // Forgets every string, for a song of `tracks` tracks.
    void Reset(std::size_t tracks) { heard_.assign(tracks, 0); }
    // Fills the sound's "tie_held" and "slide_destination" for `note` of beat `at`, and notes
    // its string as sounded.
    void Mark(NoteSound& sound, const song::Song& song, const Timeline& timeline, TrackBeat at,
              const song::NoteData& note);

private:
    std::vector<std::uint64_t> heard_; // bit n for string n, per track
};

// Puts `reach` into `sound` as run time: "length_ns", "sounding_ns" and the glides, each
// schedule nanosecond lasting `factor` nanoseconds of the run. Glides and sound past `cut` (a
// looped passage's end, schedule time) are left out.
void applyReach(NoteSound& sound, const NoteReach& reach, double factor,
                std::chrono::nanoseconds cut = std::chrono::nanoseconds::max());

// The beat after `at` in play order on the same track; false at the end of the road map or
// when the next measure has no beat for the track.
bool nextTrackBeat(const Timeline& timeline, TrackBeat& at);

} // namespace corvanta::playback
