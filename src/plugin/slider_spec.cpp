/*
 * Turns a plugin's raw slider request into a SliderSpec and snaps values to it. makeSliderSpec
 * settles the bounds and step first, then passes the initial value through snapSliderValue, which
 * the toolkit side also calls for slider positions.
 */
#include "plugin/slider_spec.h"

#include <algorithm>
#include <cmath>

namespace corvanta::plugin {

namespace {

double finiteOr(double v, double fallback)
{
    return std::isfinite(v) ? v : fallback;
}

} // namespace

SliderSpec makeSliderSpec(double a, double b, double step, double value)
{
    a = finiteOr(a, 0);
    b = finiteOr(b, 0);
    SliderSpec spec;
    spec.min = std::min(a, b);
    spec.max = std::max(a, b);
    spec.step = std::isfinite(step) && step > 0 ? step : 1;
    spec.value = snapSliderValue(spec, std::isnan(value) ? spec.min : value);
    return spec;
}

double snapSliderValue(const SliderSpec& spec, double value)
{
    if (std::isnan(value))
        value = spec.min;
    const double clamped = std::clamp(value, spec.min, spec.max);
    // Example with bounds 0.5..2.9, step 1 and value 2.7: round gives 3, which is above max, so
    // the result is 2. With bounds 0.2..0.8 and value 0.7, 1 becomes 0, which is below min, so it
    // goes back to 1; that is still out of range, so 0.7 is returned.
    double snapped = std::round(clamped / spec.step) * spec.step;
    if (snapped > spec.max)
        snapped -= spec.step;
    if (snapped < spec.min)
        snapped += spec.step;
    if (!std::isfinite(snapped) || snapped < spec.min || snapped > spec.max)
        return clamped;
    return snapped;
}

bool sliderReportsInitial(const SliderSpec& spec)
{
    // Example with step 1: an initial value of 0.3 is under 0.5, so no report is made.
    return !(std::abs(spec.value) < spec.step / 2);
}

} // namespace corvanta::plugin
