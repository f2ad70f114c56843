#pragma once

#include "core/error.h"
#include "plugin/plugin_api.h"

#include <string>
#include <vector>

namespace corvanta::plugin {

// A slider's settled parameters: bounds in order, a positive step and the initial value already
// clamped and snapped (see makeSliderSpec).
struct SliderSpec
{
    double min = 0;
    double max = 0;
    double step = 1;
    double value = 0;
};

// The toolkit side of plugin windows and widgets. The host services decide what a plugin's call
// means (which widgets count as labels, which callbacks run before a constructor returns); an
// implementation only builds and changes the toolkit objects. Every operation may be called from
// any thread, including one that holds a plugin's interpreter lock, so none of them may wait for
// the UI thread: visible work is handed to it and happens later, in call order.
class PluginUi
{
public:
    virtual ~PluginUi() = default;

    // A new top-level window, not yet shown. A user close only hides it and then runs the
    // window's closed callback on the UI thread.
    virtual WindowPtr OpenWindow(const std::string& title) = 0;
    virtual WidgetPtr NewButton(const std::string& label, Action action) = 0;
    virtual WidgetPtr NewLabel(const std::string& text) = 0;
    virtual WidgetPtr NewMonoLabel(const std::string& text) = 0;
    virtual WidgetPtr NewEntry(const std::string& placeholder, TextCallback onChange) = 0;
    // `children` holds no null entries.
    virtual WidgetPtr NewVBox(std::vector<WidgetPtr> children) = 0;
    virtual WidgetPtr NewHBox(std::vector<WidgetPtr> children) = 0;
    // A drop-down showing the placeholder "(Select one)" while nothing is chosen, with the first
    // option already chosen when there is one; `onChange` hears only the user's later picks.
    virtual WidgetPtr NewSelect(std::vector<std::string> options, TextCallback onChange) = 0;
    // A horizontal slider at `spec.value` in its fixed-width container; `onChange` hears only
    // the user's later moves.
    virtual WidgetPtr NewSlider(const SliderSpec& spec, NumberCallback onChange) = 0;
    // `label` is a label or mono label this implementation built.
    virtual void SetLabelText(const WidgetPtr& label, const std::string& text) = 0;
    virtual core::Result<WidgetPtr> NewNeckDiagram(const std::string& config) = 0;
    // `diagram` is a neck diagram this implementation built.
    virtual core::Status UpdateNeckDiagram(const WidgetPtr& diagram, const std::string& config) = 0;
};

} // namespace corvanta::plugin
