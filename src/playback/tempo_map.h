#pragma once

#include "song/song.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace corvanta::playback {

// Tempos are kept within these bounds so that a tick never lasts 0 ns or hours.
inline constexpr double kMinMapTempo = 1.0;
inline constexpr double kMaxMapTempo = 10000.0;

// The tempo of every point of the score, in written order: the opening tempo and the changes
// the readers found, scaled so that a user's override replaces the opening tempo and every
// later tempo keeps its ratio to it.
class TempoMap
{
public:
    struct Point
    {
        std::int64_t measure = 0;
        std::int64_t tick = 0;
        double bpm = 120;

        bool operator==(const Point&) const = default;
    };

    // `customBPM` above 0 is the user's override; `measures` is the number of score measures.
    TempoMap(const song::Song& song, std::int64_t customBPM);

    // Every point in written order; the first is at measure 0, tick 0.
    const std::vector<Point>& points() const { return points_; }

    // The tempo in effect at the start of `measure`, whichever way the player got there.
    double tempoAtStart(std::int64_t measure) const;
    // The changes inside `measure` after its start, in tick order.
    std::span<const Point> changesIn(std::int64_t measure) const;

private:
    std::vector<Point> points_;
    // Per measure: the index of the point in effect at its start and the end of its own points.
    std::vector<std::size_t> startPoint_;
    std::vector<std::size_t> endPoint_;
};

// The length of one tick in nanoseconds at `bpm` quarter notes per minute: the integer part of
// 60e9 / (bpm * 960), computed in floating point.
std::int64_t tickNanosecondsAt(double bpm);

} // namespace corvanta::playback
