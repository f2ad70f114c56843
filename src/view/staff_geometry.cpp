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
    return (measures_ + kMeasuresPerSystem - 1) / kMeasuresPerSystem;
}

double StaffGeometry::systemHeight() const
{
    return kTopToFirstString + kStringSpacing * (strings_ - 1) + kLastStringToBottom;
}

double StaffGeometry::totalHeight() const
{
    const int systems = numSystems();
    if (systems == 0)
        return 0;
    return systems * systemHeight() + kSystemGap * (systems - 1);
}

int StaffGeometry::measuresIn(int system) const
{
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

BeatHit beatAt(std::span<const song::MeasureData> measures, std::size_t tuningSize, double width,
               double x, double y)
{
    const StaffGeometry geo(tuningSize, measures.size());
    for (int s = 0; s < geo.numSystems(); ++s) {
        const double top = geo.systemTop(s);
        if (!(y >= top && y <= top + geo.systemHeight()))
            continue;
        const double mw = geo.measureWidth(width, s);
        for (int j = 0; j < geo.measuresIn(s); ++j) {
            const double x0 = kLeftMargin + j * mw;
            // Written so that a NaN coordinate matches nothing.
            if (!(x >= x0 && x <= x0 + mw))
                continue;
            const int index = geo.firstMeasureOf(s) + j;
            const auto& beats = measures[static_cast<std::size_t>(index)].Beats;
            if (beats.empty())
                return {};
            const int count = static_cast<int>(beats.size());
            const int beat = static_cast<int>((x - x0) / (mw / count));
            return {index, std::clamp(beat, 0, count - 1), true};
        }
    }
    return {};
}

} // namespace corvanta::view
