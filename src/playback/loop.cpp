/*
 * Turns a practice passage written as measure and beat positions into a span of road-map steps.
 * between puts two clicked positions in order, and planLoop walks the road map from the first step
 * that plays the start measure until it leaves the passage's measures.
 */
#include "playback/loop.h"

#include <algorithm>
#include <utility>

namespace corvanta::playback {

LoopRange LoopRange::between(Position a, Position b)
{
    // The measure decides first and the beat only breaks a tie; equal positions count as ordered
    // and stay as given.
    const bool ordered = a.measure < b.measure || (a.measure == b.measure && a.beat <= b.beat);
    if (!ordered)
        std::swap(a, b);
    return LoopRange{a, b};
}

std::optional<LoopSpan> planLoop(const RoadMap& road, const LoopRange& range)
{
    const std::int64_t first = range.from.measure;
    const std::int64_t last = range.to.measure;
    // A negative first measure, or a range ending before it, has no span.
    if (first < 0 || last < first)
        return std::nullopt;
    const std::size_t start = road.firstStepOf(first);
    if (start >= road.steps.size())
        return std::nullopt;

    LoopSpan span;
    span.firstStep = start;
    span.firstBeat = std::max<std::int64_t>(range.from.beat, 0);
    std::size_t stretchEnd = start;
    std::optional<std::size_t> lastPlay;
    for (std::size_t s = start; s < road.steps.size(); ++s) {
        const std::int64_t m = road.steps[s].measure;
        // The stretch stops at the first step outside the measures, so a repeat or jump that leads
        // out ends it; a later return to the passage is not followed.
        if (m < first || m > last)
            break;
        stretchEnd = s;
        if (m == last)
            lastPlay = s;
    }
    if (lastPlay) {
        span.lastStep = *lastPlay;
        span.lastBeat = range.to.beat;
    } else {
        // The stretch never reached the last measure, so it plays whole up to the step where it
        // leaves.
        span.lastStep = stretchEnd;
        span.lastBeat = -1;
    }
    // A passage inside one measure that ends before it starts plays that one beat.
    if (span.lastStep == span.firstStep && span.lastBeat >= 0 && span.lastBeat < span.firstBeat)
        span.lastBeat = span.firstBeat;
    return span;
}

} // namespace corvanta::playback
