/*
 * Fake widget toolkit for tests. FakeUi builds FakeUiWidget objects that keep the kind, text,
 * children, options or slider spec they were given and drop every callback, so no widget ever
 * reports a value back. Opening windows, setting label text and updating diagrams each append one
 * line to a single string log. Every FakeWindow holds references to that same log and mutex, so
 * window operations land in the one sequence in call order. Tests read the log through log(),
 * which copies it under the lock.
 */
#pragma once

#include "plugin/plugin_ui.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace corvanta::plugin::testing {

// A widget of the fake toolkit: its kind, the text it was built with and its children.
struct FakeUiWidget final : PluginWidget
{
    // text holds the label, placeholder or diagram config; boxes, selects and sliders get an empty
    // text and use children, options or slider instead.
    FakeUiWidget(WidgetKind k, std::string t) : kind(k), text(std::move(t)) {}
    WidgetKind Kind() const override { return kind; }

    WidgetKind kind;
    std::string text;
    std::vector<WidgetPtr> children;
    SliderSpec slider;
    std::vector<std::string> options;
};

// A window of the fake toolkit that logs its operations into the toolkit's log.
class FakeWindow final : public PluginWindow
{
public:
    // log and mu refer to the owning FakeUi's members, so the window must not outlive that FakeUi.
    // Entries read "<op> <title>", for example "show A".
    FakeWindow(std::string title, std::vector<std::string>& log, std::mutex& mu)
        : title_(std::move(title)), log_(log), mu_(mu)
    {
    }
    void Close() override { add("close"); }
    void Hide() override { add("hide"); }
    // The widget and the callback are dropped; only the operation name is logged.
    void SetContent(WidgetPtr) override { add("content"); }
    void SetOnClosed(Action) override { add("onclosed"); }
    void Show() override { add("show"); }

private:
    void add(const std::string& op)
    {
        std::lock_guard lock(mu_);
        log_.push_back(op + " " + title_);
    }
    std::string title_;
    std::vector<std::string>& log_;
    std::mutex& mu_;
};

// A toolkit that builds FakeWidgets and logs what the host services ask of it.
class FakeUi final : public PluginUi
{
public:
    WindowPtr OpenWindow(const std::string& title) override
    {
        add("open " + title);
        // Handing over the toolkit's log and mutex makes "open A" and a later "show A" appear in
        // the order they were called.
        return std::make_shared<FakeWindow>(title, log_, mu_);
    }
    // The action is discarded, so a fake button can never be pressed.
    WidgetPtr NewButton(const std::string& label, Action) override
    {
        return make(WidgetKind::Button, label);
    }
    WidgetPtr NewLabel(const std::string& text) override { return make(WidgetKind::Label, text); }
    WidgetPtr NewMonoLabel(const std::string& text) override
    {
        return make(WidgetKind::MonoLabel, text);
    }
    WidgetPtr NewEntry(const std::string& placeholder, TextCallback) override
    {
        return make(WidgetKind::Entry, placeholder);
    }
    WidgetPtr NewVBox(std::vector<WidgetPtr> children) override
    {
        auto w = std::make_shared<FakeUiWidget>(WidgetKind::VBox, "");
        w->children = std::move(children);
        return w;
    }
    WidgetPtr NewHBox(std::vector<WidgetPtr> children) override
    {
        auto w = std::make_shared<FakeUiWidget>(WidgetKind::HBox, "");
        w->children = std::move(children);
        return w;
    }
    WidgetPtr NewSelect(std::vector<std::string> options, TextCallback) override
    {
        auto w = std::make_shared<FakeUiWidget>(WidgetKind::Select, "");
        w->options = std::move(options);
        return w;
    }
    WidgetPtr NewSlider(const SliderSpec& spec, NumberCallback) override
    {
        auto w = std::make_shared<FakeUiWidget>(WidgetKind::Slider, "");
        w->slider = spec;
        return w;
    }
    void SetLabelText(const WidgetPtr& label, const std::string& text) override
    {
        // The cast assumes the widget came from this toolkit. The log shows the text the widget
        // was built with, not any text set later, for example "text hello -> a".
        add("text " + static_cast<FakeUiWidget&>(*label).text + " -> " + text);
    }
    core::Result<WidgetPtr> NewNeckDiagram(const std::string& config) override
    {
        // Only the exact config "bad" fails, which gives tests one parse error with a known
        // message.
        if (config == "bad")
            return core::Error("neck diagram: line 1: bad");
        return make(WidgetKind::NeckDiagram, config);
    }
    core::Status UpdateNeckDiagram(const WidgetPtr& diagram, const std::string& config) override
    {
        // Logged as "update <built config> -> <new config>", for example "update frets 5 -> frets
        // 3".
        add("update " + static_cast<FakeUiWidget&>(*diagram).text + " -> " + config);
        return {};
    }

    // Returns a copy, so a test can compare it while windows keep logging.
    std::vector<std::string> log()
    {
        std::lock_guard lock(mu_);
        return log_;
    }

private:
    WidgetPtr make(WidgetKind kind, const std::string& text)
    {
        return std::make_shared<FakeUiWidget>(kind, text);
    }
    void add(std::string entry)
    {
        std::lock_guard lock(mu_);
        log_.push_back(std::move(entry));
    }

    // Guards log_; windows share it.
    std::mutex mu_;
    std::vector<std::string> log_;
};

} // namespace corvanta::plugin::testing
