/*
 * Moves the start position over the first track's measures, one beat or one measure at a time.
 * firstBeatFrom scans measures in one direction for the first that has beats. movePosition uses it
 * to find the song's first and last beats, pulls the incoming position into the track, and then
 * applies the move. When a scan runs off either end, it falls back to the first or last beat.
 */
#include "shell/navigation.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvanta::shell {

using playback::Position;

namespace {

std::int64_t beatsIn(const std::vector<song::MeasureData>& ms, std::int64_t m)
{
    return static_cast<std::int64_t>(ms[static_cast<std::size_t>(m)].Beats.size());
}

// The first beat at or after measure `m`, searching in `step` direction (+1 or -1); none when
// there is no beat that way.
Position firstBeatFrom(const std::vector<song::MeasureData>& ms, std::int64_t m, int step,
                       bool lastBeat)
{
    const auto count = static_cast<std::int64_t>(ms.size());
    for (; m >= 0 && m < count; m += step) {
        if (beatsIn(ms, m) > 0)
            return {m, lastBeat ? beatsIn(ms, m) - 1 : 0};
    }
    return {};
}

} // namespace

Position movePosition(const song::Song& song, Position from, Move move)
{
    if (song.Tracks.empty())
        return {};
    const std::vector<song::MeasureData>& ms = song.Tracks.front().Measures;
    const auto count = static_cast<std::int64_t>(ms.size());
    const Position first = firstBeatFrom(ms, 0, 1, false);
    const Position last = firstBeatFrom(ms, count - 1, -1, true);
    if (!first.valid())
        return {};
    if (move == Move::Last)
        return last;
    if (move == Move::First || !from.valid())
        return first;

    // A measure past the end is pulled back to the last one, and the beat into that measure. An
    // empty measure gives beats 0 and b 0.
    const std::int64_t m = std::min(from.measure, count - 1);
    const std::int64_t beats = beatsIn(ms, m);
    const std::int64_t b =
        std::clamp<std::int64_t>(from.beat, 0, std::max<std::int64_t>(beats - 1, 0));
    Position to;
    switch (move) {
    case Move::NextBeat:
        // In an empty measure, b + 1 < beats fails, so the scan continues into the following
        // measures.
        to = b + 1 < beats ? Position{m, b + 1} : firstBeatFrom(ms, m + 1, 1, false);
        return to.valid() ? to : last;
    case Move::PreviousBeat:
        to = b > 0 && beats > 0 ? Position{m, b - 1} : firstBeatFrom(ms, m - 1, -1, true);
        return to.valid() ? to : first;
    case Move::NextMeasure:
        to = firstBeatFrom(ms, m + 1, 1, false);
        // Past the last measure that has beats, the move lands on beat 0 of that measure, not on
        // its last beat.
        return to.valid() ? to : Position{last.measure, 0};
    case Move::PreviousMeasure:
        to = firstBeatFrom(ms, m - 1, -1, false);
        return to.valid() ? to : first;
    case Move::First:
    case Move::Last:
        break;
    }
    return first;
}

} // namespace corvanta::shell
