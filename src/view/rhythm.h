#pragma once

#include "song/song.h"

#include <cstdint>
#include <span>
#include <vector>

namespace corvanta::view {

// How a duration in ticks is written: a base value (1 whole, 2 half, 4 quarter, 8 eighth ...),
// its dots and the tuplet it belongs to (3 for a triplet; 1 when it is plain).
struct NoteValue
{
    int base = 4;
    int dots = 0;
    int tuplet = 1;
    // The number of plain notes the tuplet stands for (2 for a triplet).
    int tupletNormal = 1;

    bool operator==(const NoteValue&) const = default;
};

// The written value of a duration. A duration no value matches is written as the longest
// plain value that fits in it.
NoteValue noteValueOf(std::int64_t ticks);

// Beams (or flags) of a value: 0 for a quarter and longer, 1 for an eighth, 2 a sixteenth ...
int beamCount(const NoteValue& v);

// Ticks of the beat that beams group by: a quarter in 4/4, a dotted quarter in 6/8, a half in
// 2/2.
std::int64_t beamGroupTicks(std::int64_t numerator, std::int64_t denominator);

// A run of consecutive beats, first and last index within the measure.
struct BeatRun
{
    int first = 0;
    int last = 0;
    // For tuplets: the tuplet number written over the run.
    int number = 0;

    bool operator==(const BeatRun&) const = default;
};

// Runs of two or more beamable beats (eighths and shorter, not rests) that fall within one
// beat of the time signature.
std::vector<BeatRun> beamGroups(std::span<const song::BeatData> beats, std::int64_t numerator,
                                std::int64_t denominator);

// Runs of beats that form one tuplet each: consecutive beats of the same tuplet whose
// durations add up to the whole tuplet. Two triplets of sixteenths (or shorter notes) that
// together fill an aligned part of the metre's beat form one sextuplet, numbered 6.
std::vector<BeatRun> tupletGroups(std::span<const song::BeatData> beats, std::int64_t numerator,
                                  std::int64_t denominator);

} // namespace corvanta::view
