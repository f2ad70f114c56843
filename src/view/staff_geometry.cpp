/*
 * Computes staff geometry: systems hold a fixed number of measures, a system's height follows from
 * its string count (a default count when the tuning is empty), and measure x positions split the
 * width between the margins evenly.
 */
#include "view/staff_geometry.h"

#include <algorithm>

namespace corvanta::view {

StaffGeometry::StaffGeometry(std::size_t tuningSize, std::size_t measureCount)
    : strings_(tuningSize == 0 ? kDefaultStrings : static_cast<int>(tuningSize)),
      measures_(static_cast<int>(measureCount))
{
}

int StaffGeometry::numSystems() const
{
    // Rounds up, so a partly filled last system still counts.
    return (measures_ + kMeasuresPerSystem - 1) / kMeasuresPerSystem;
}

double StaffGeometry::systemHeight() const
{
    return kTopToFirstString + kStringSpacing * (strings_ - 1) + kLastStringToBottom;
}

double StaffGeometry::totalHeight() const
{
    const int systems = numSystems();
    // Without this, zero systems would yield a negative total from the gap term.
    if (systems == 0)
        return 0;
    return systems * systemHeight() + kSystemGap * (systems - 1);
}

int StaffGeometry::measuresIn(int system) const
{
    // Caps full systems at the per-system count, and gives the remainder for the last system.
    return std::clamp(measures_ - firstMeasureOf(system), 0, kMeasuresPerSystem);
}

double StaffGeometry::systemTop(int system) const
{
    return system * (systemHeight() + kSystemGap);
}

double StaffGeometry::measureWidth(double width, int system) const
{
    return (width - kLeftMargin - kRightMargin) / measuresIn(system);
}

double StaffGeometry::measureLeft(double width, int measure) const
{
    const int system = systemOf(measure);
    return kLeftMargin + (measure - firstMeasureOf(system)) * measureWidth(width, system);
}

} // namespace corvanta::view
