#pragma once

#include "playback/position.h"
#include "playback/road_map.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace corvanta::playback {

// A passage chosen for practice, as written in the score: from one beat to another, both
// included. A `to.beat` of -1 (or one past the measure's last beat) takes the whole last
// measure.
struct LoopRange
{
    Position from;
    Position to;

    // The passage between two clicked places, whichever order they were clicked in.
    static LoopRange between(Position a, Position b);

    bool operator==(const LoopRange&) const = default;
};

// Where a passage lies on the road map: the first beat of its first step to the last beat of
// its last step, both included (a `lastBeat` of -1 is the whole step).
struct LoopSpan
{
    std::size_t firstStep = 0;
    std::int64_t firstBeat = 0;
    std::size_t lastStep = 0;
    std::int64_t lastBeat = -1;

    bool operator==(const LoopSpan&) const = default;
};

// The passage on the road map, so that a loop plays repeats, endings and jumps inside it as the
// song does. It starts at the first step that plays `from.measure` and follows the road map
// while it stays within the passage's measures, ending at the last step of that stretch that
// plays `to.measure` (or where the stretch leaves the passage, when it never gets there). None
// when the road map never plays the first measure.
std::optional<LoopSpan> planLoop(const RoadMap& road, const LoopRange& range);

} // namespace corvanta::playback
