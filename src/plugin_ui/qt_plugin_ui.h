#pragma once

#include "core/ui_thread.h"
#include "plugin/plugin_ui.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace corvanta::plugin_ui {

// A plugin widget on the Qt side. Plugin code may build widgets on any thread, also while it
// holds its interpreter lock, so a handle is plain data until its toolkit widget is needed: the
// QWidget is made on the UI thread when the handle is first placed in a window (or again after
// that window dropped it), from the state the handle remembers.
class QtWidgetHandle : public plugin::PluginWidget
{
public:
    explicit QtWidgetHandle(plugin::WidgetKind kind) : kind_(kind) {}
    plugin::WidgetKind Kind() const override { return kind_; }

    // UI thread only: the toolkit widget, made now when there is none.
    QWidget* widget();

protected:
    virtual QWidget* build() = 0;

private:
    const plugin::WidgetKind kind_;
    // Touched on the UI thread only.
    QPointer<QWidget> widget_;
};

// The window the plugin sees on screen. A close by the user only hides it and then reports the
// close; a close by the host (`closeForGood`) destroys it quietly.
class PluginWindowWidget final : public QWidget
{
public:
    explicit PluginWindowWidget(std::function<void()> onUserClose);
    // Makes `content` the window's whole content, dropping the previous one.
    void setContent(QWidget* content);
    void closeForGood();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<void()> onUserClose_;
    QPointer<QWidget> content_;
    bool closing_ = false;
};

// The Qt toolkit behind the plugin host services. Nothing here waits for the UI thread: windows
// and widgets are made there later, through `runOnUi`, in call order, so a plugin calling from
// a timer or the playback worker while it holds its interpreter lock can never deadlock against
// a UI callback waiting for that lock.
class QtPluginUi final : public plugin::PluginUi
{
public:
    explicit QtPluginUi(core::RunOnUiThread runOnUi);

    plugin::WindowPtr OpenWindow(const std::string& title) override;
    plugin::WidgetPtr NewButton(const std::string& label, plugin::Action action) override;
    plugin::WidgetPtr NewLabel(const std::string& text) override;
    plugin::WidgetPtr NewMonoLabel(const std::string& text) override;
    plugin::WidgetPtr NewEntry(const std::string& placeholder,
                               plugin::TextCallback onChange) override;
    plugin::WidgetPtr NewVBox(std::vector<plugin::WidgetPtr> children) override;
    plugin::WidgetPtr NewHBox(std::vector<plugin::WidgetPtr> children) override;
    plugin::WidgetPtr NewSelect(std::vector<std::string> options,
                                plugin::TextCallback onChange) override;
    plugin::WidgetPtr NewSlider(const plugin::SliderSpec& spec,
                                plugin::NumberCallback onChange) override;
    void SetLabelText(const plugin::WidgetPtr& label, const std::string& text) override;
    core::Result<plugin::WidgetPtr> NewNeckDiagram(const std::string& config) override;
    core::Status UpdateNeckDiagram(const plugin::WidgetPtr& diagram,
                                   const std::string& config) override;

private:
    core::RunOnUiThread runOnUi_;
};

// The QSlider positions of a plugin slider: position i stands for value(i). A range with more
// than a million steps is walked in a million even positions, snapped.
struct SliderPositions
{
    explicit SliderPositions(const plugin::SliderSpec& spec);
    int count() const { return count_; }
    double value(int position) const;
    int position(double value) const;

private:
    plugin::SliderSpec spec_;
    bool exact_ = true;
    bool noMultiple_ = false; // no multiple of the step lies in range: one position
    double first_ = 0;        // first multiple of the step in range, in steps
    int count_ = 0;           // last position
};

} // namespace corvanta::plugin_ui
