#pragma once

#include "song/song.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvanta::playback {

// One measure as it is played: the score measure (0-based) and the pass of its repeat section
// (1 outside repeats).
struct RoadStep
{
    std::int64_t measure = 0;
    std::int64_t pass = 1;

    bool operator==(const RoadStep&) const = default;
};

// The order in which a musician plays the measures: repeats with their counts, alternative
// endings, and the jumps of the directions (D.C., D.S., To Coda, Fine). `notes` says, in plain
// words, where the score's marks could not be followed and what was done instead.
struct RoadMap
{
    std::vector<RoadStep> steps;
    std::vector<std::string> notes;

    // The first step that plays `measure`, or steps.size() when none does.
    std::size_t firstStepOf(std::int64_t measure) const;
};

// The most steps a road map holds. A score whose marks would play longer than this (huge repeat
// counts) is played once through in written order instead.
inline constexpr std::size_t kMaxRoadSteps = std::size_t{1} << 20;

// The played order of the song's measures, read from the first track (every track carries the
// same marks). Never fails and always ends: each jump is taken once, a repeat section after a
// jump is played once (on its last pass), and marks that lead nowhere are ignored with a note.
RoadMap buildRoadMap(const song::Song& song);

// The road map as measure ranges, 1-based: "1-4 1-3 5-8".
std::string describeSteps(const RoadMap& map);

} // namespace corvanta::playback
