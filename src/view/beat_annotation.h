#pragma once

#include "song/song.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace corvanta::view {

// One entry of the annotation row above a measure.
struct BeatAnnotation
{
    std::string text;
    // Index, in the measure's beats, of the beat where the text stands.
    int beatIdx = 0;
    // Last beat of a span (equal to beatIdx for a one-beat span); -1 for a single-beat entry.
    int spanEnd = -1;

    bool operator==(const BeatAnnotation&) const = default;
};

using NoteTest = std::function<bool(const song::NoteData&)>;

// The annotation row of one measure: every beat's own marks in beat order, then the palm-mute
// spans, then the let-ring spans.
std::vector<BeatAnnotation> collectBeatAnnotations(std::span<const song::BeatData> beats);

// One entry per run of consecutive beats in which some note passes `test`, in beat order.
// A rest never passes, so it breaks a run.
std::vector<BeatAnnotation> findSpanAnnotations(std::span<const song::BeatData> beats,
                                                const NoteTest& test, const std::string& text);

} // namespace corvanta::view
