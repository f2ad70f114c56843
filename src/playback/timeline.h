#pragma once

#include "playback/road_map.h"
#include "playback/tempo_map.h"
#include "song/song.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace corvanta::playback {

// One thing the sequencer publishes at one moment of a run.
struct TimelineEvent
{
    enum class Kind : std::uint8_t {
        // A beat of the first track: `beat`, `beat.in_measure` and the first track's notes.
        Beat,
        // The notes of one beat of another track.
        Notes,
        // A metronome pulse; `beat` is the musical beat, counted from 1.
        Pulse,
    };

    // Time since the start of the road map.
    std::chrono::nanoseconds at{0};
    // Tick position in the measure.
    std::int64_t tick = 0;
    // Road-map step, and the beat's place among the first track's beats of the whole road map
    // (Beat events, from 1).
    std::int64_t step = 0;
    std::int64_t ordinal = 0;
    // Score measure (0-based) and beat index in the track's measure (Beat, Notes).
    std::int32_t measure = 0;
    std::int32_t beat = 0;
    std::int32_t track = 0;
    // The tempo in effect, rounded to whole beats per minute.
    std::int32_t bpm = 0;
    Kind kind = Kind::Beat;
};

// A run's schedule: every track's beats at their own time, merged in time order, with the
// metronome grid, measure after measure along the road map. Events at the same moment come in
// the order first-track beat, other tracks' notes by track, pulse.
//
// Each score measure is laid out once (its events with their offsets, under the tempo in effect
// where it starts); a step of the road map replays its measure's layout from the step's start.
// Building costs one pass over the song and one over the road map; reading the next event costs
// the same however long the song is.
class Timeline
{
public:
    Timeline(const song::Song& song, RoadMap road, const TempoMap& tempo);

    // A place in the schedule: a road step and an event of its measure's layout.
    struct Cursor
    {
        std::size_t step = 0;
        std::size_t index = 0;
    };

    const RoadMap& road() const { return road_; }
    // Number of first-track beats over the whole road map.
    std::int64_t beats() const { return beats_; }
    // When the last measure of the road map ends.
    std::chrono::nanoseconds end() const { return stepStart_.back(); }
    std::chrono::nanoseconds stepStart(std::size_t step) const { return stepStart_[step]; }

    // The first event of the first-track beat `beat` (0-based) of road step `step`, clamped into
    // the measure's beats. In a measure without first-track beats, its first event; events of
    // other tracks before the beat and the pulses before it are left out.
    Cursor startAt(std::size_t step, std::int64_t beat) const;

    // Number of first-track beats in the measure of road step `step`.
    std::int64_t beatsIn(std::size_t step) const;
    // When first-track beat `beat` (0-based) of road step `step` starts; a beat past the
    // measure's last gives the end of the step, a beat below 0 its start.
    std::chrono::nanoseconds beatStart(std::size_t step, std::int64_t beat) const;

    // Where a beat of any track starts and ends, as schedule time.
    struct BeatTime
    {
        std::chrono::nanoseconds start{0};
        std::chrono::nanoseconds end{0};
    };
    // Beat `beat` of track `track` in the measure of road step `step`; none when any of them
    // is out of range.
    std::optional<BeatTime> trackBeat(std::size_t step, std::size_t track, std::size_t beat) const;
    // Number of beats track `track` has in the measure of road step `step`.
    std::size_t trackBeats(std::size_t step, std::size_t track) const;
    std::size_t steps() const { return road_.steps.size(); }

    // The event at `c`, then moves `c` on; false at the end of the schedule.
    bool next(Cursor& c, TimelineEvent& out) const;

    // Every event from the start, for inspection.
    std::vector<TimelineEvent> all() const;

private:
    struct Layout
    {
        std::vector<TimelineEvent> events; // offsets from the measure's start
        std::chrono::nanoseconds length{0};
        std::int64_t beats = 0;
        // Index of each first-track beat's event.
        std::vector<std::size_t> beatIndex;
        // Every track's beats in turn, each with its start and end offsets from the measure's
        // start; track t's are from trackFirst[t] to trackFirst[t + 1].
        std::vector<BeatTime> trackBeats;
        std::vector<std::uint32_t> trackFirst;
    };

    Layout layOut(const song::Song& song, std::size_t measure, const TempoMap& tempo) const;

    RoadMap road_;
    std::vector<Layout> layouts_;
    std::vector<std::chrono::nanoseconds> stepStart_; // one more than the steps: the end
    std::vector<std::int64_t> ordinalBefore_;
    std::int64_t beats_ = 0;
};

// A measure's length in ticks: the longest of its tracks, each beat of 0 or below counted as 960.
std::int64_t measureTicks(const song::Song& song, std::size_t measure);

// `a` + `b`, held at the largest value instead of overflowing.
std::chrono::nanoseconds saturatingAdd(std::chrono::nanoseconds a, std::chrono::nanoseconds b);

} // namespace corvanta::playback
