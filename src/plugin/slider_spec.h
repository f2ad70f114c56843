#pragma once

#include "plugin/plugin_ui.h"

namespace corvanta::plugin {

// Settles a plugin's slider request: the bounds may come in either order, a step that is not a
// positive number becomes 1, and the value is clamped to the bounds and snapped to the nearest
// multiple of the step counted from 0 that lies within them. Values that are not finite numbers
// become 0 (bounds) or the minimum (value), so the toolkit never sees one.
SliderSpec makeSliderSpec(double a, double b, double step, double value);

// `value` clamped to the slider's bounds and snapped as makeSliderSpec does; a range holding no
// multiple of the step keeps the clamped value.
double snapSliderValue(const SliderSpec& spec, double value);

// Whether setting the initial value is reported to the change callback: a slider starts at 0,
// so a value within half a step of it is no change.
bool sliderReportsInitial(const SliderSpec& spec);

} // namespace corvanta::plugin
