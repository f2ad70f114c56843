#pragma once

#include "view/staff_layout.h"

#include <cstddef>
#include <span>

namespace corvanta::view {

// The fixed grid of four equal measures per system, kept for callers that have not moved to
// StaffLayout yet. The staff itself is laid out by content (StaffLayout).
inline constexpr int kMeasuresPerSystem = 4;
inline constexpr double kStringSpacing = kLineSpacing;
inline constexpr double kTopToFirstString = 78;
inline constexpr double kLastStringToBottom = 14;
inline constexpr double kLeftMargin = kMinLeftMargin;
inline constexpr int kDefaultStrings = 6;

// Where systems, measures and beats lie for a run of measures on a given number of strings.
// Systems hold up to four measures; the measures of a system share its width equally and the
// beats of a measure share the measure's width equally, whatever their durations.
class StaffGeometry
{
public:
    // `tuningSize` 0 means the default six strings.
    StaffGeometry(std::size_t tuningSize, std::size_t measureCount);

    int numStrings() const { return strings_; }
    int numMeasures() const { return measures_; }
    int numSystems() const;
    double systemHeight() const;
    // Systems stacked with a gap between them, none after the last; 0 without measures.
    double totalHeight() const;

    int systemOf(int measure) const { return measure / kMeasuresPerSystem; }
    int firstMeasureOf(int system) const { return system * kMeasuresPerSystem; }
    int measuresIn(int system) const;
    double systemTop(int system) const;
    // y of the first string line of a system.
    double firstLine(int system) const { return systemTop(system) + kTopToFirstString; }
    // Distance from the first to the last string line.
    double linesSpan() const { return kStringSpacing * (strings_ - 1); }

    double measureWidth(double width, int system) const;
    double measureLeft(double width, int measure) const;

private:
    int strings_;
    int measures_;
};

} // namespace corvanta::view
