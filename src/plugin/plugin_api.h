#pragma once

#include "core/error.h"
#include "core/event_bus.h"
#include "core/song_info.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvanta::plugin {

// Callbacks a plugin hands to the host: an action, a text change, a number change.
using Action = std::function<void()>;
using TextCallback = std::function<void(const std::string&)>;
using NumberCallback = std::function<void(double)>;

enum class WidgetKind {
    Button,
    Label,
    MonoLabel,
    Entry,
    VBox,
    HBox,
    Select,
    Slider,
    NeckDiagram,
};

// A widget built for a plugin. The toolkit object lives in the UI layer; the plugin side keeps
// this handle alive, passes it back to the host and asks its kind.
class PluginWidget
{
public:
    virtual ~PluginWidget() = default;
    virtual WidgetKind Kind() const = 0;
};
using WidgetPtr = std::shared_ptr<PluginWidget>;

// A plugin's handle on one top-level window. Every operation may be called from any thread;
// the visible change happens later on the UI thread, in call order.
class PluginWindow
{
public:
    virtual ~PluginWindow() = default;
    // Destroys the window without calling the closed callback.
    virtual void Close() = 0;
    virtual void Hide() = 0;
    // Makes `widget` the window's whole content.
    virtual void SetContent(WidgetPtr widget) = 0;
    // Called on the UI thread each time the user closes the window (which only hides it).
    virtual void SetOnClosed(Action onClosed) = 0;
    virtual void Show() = 0;
};
using WindowPtr = std::shared_ptr<PluginWindow>;

// Everything a plugin can ask of the host. The Lua bindings call these on whatever thread runs
// the plugin's Lua code (UI thread, playback worker or a timer's task).
class PluginAPI
{
public:
    virtual ~PluginAPI() = default;

    virtual void AddToolbarItem(const std::string& label, Action action) = 0;
    // Null when no song is open.
    virtual std::shared_ptr<const core::SongInfo> CurrentSong() = 0;
    virtual std::string DataDir() = 0;
    virtual std::string GetPref(const std::string& key) = 0;
    virtual core::Status LoadSoundfont(const std::string& path) = 0;
    virtual core::Result<std::int64_t> LoadWAV(const std::string& path) = 0;
    // Widget constructors; null means "no widget" (the do-nothing host).
    virtual WidgetPtr NewButton(const std::string& label, Action action) = 0;
    virtual WidgetPtr NewEntry(const std::string& placeholder, TextCallback onChange) = 0;
    virtual WidgetPtr NewHBox(std::vector<WidgetPtr> children) = 0;
    virtual WidgetPtr NewLabel(const std::string& text) = 0;
    virtual WidgetPtr NewMonoLabel(const std::string& text) = 0;
    virtual core::Result<WidgetPtr> NewNeckDiagram(const std::string& config) = 0;
    virtual WidgetPtr NewSelect(std::vector<std::string> options, TextCallback onChange) = 0;
    virtual WidgetPtr NewSlider(double a, double b, double step, double value,
                                NumberCallback onChange) = 0;
    virtual WidgetPtr NewVBox(std::vector<WidgetPtr> children) = 0;
    virtual std::int64_t NowUnix() = 0;
    virtual void Off(const std::string& event, std::int64_t id) = 0;
    virtual std::int64_t On(const std::string& event, core::Handler handler) = 0;
    virtual core::Status OpenFile(const std::string& path) = 0;
    virtual WindowPtr OpenWindow(const std::string& title) = 0;
    // `velocity` is 0..1.
    virtual void PlayNote(int note, double velocity, std::int64_t durationMs) = 0;
    virtual void PlayNoteAt(int note, double velocity, std::int64_t durationMs,
                            std::int64_t delayMs) = 0;
    virtual void PlayWAV(std::int64_t sampleID, double gain, double semitones) = 0;
    virtual std::string PluginDir() = 0;
    virtual core::Result<std::string> ReadData(const std::string& name) = 0;
    virtual void SetLabelText(const WidgetPtr& widget, const std::string& text) = 0;
    virtual void SetPref(const std::string& key, const std::string& value) = 0;
    virtual std::int64_t StartMetronome(std::int64_t bpm, std::int64_t beats, int accentNote,
                                        int normalNote, double velocity,
                                        std::int64_t durationMs) = 0;
    virtual std::int64_t StartTimer(std::int64_t intervalMs, Action callback) = 0;
    virtual std::int64_t StartWAVMetronome(std::int64_t bpm, std::int64_t beats,
                                           std::int64_t sampleID, double accentShift,
                                           double normalShift, double gain) = 0;
    virtual void StopAllNotes() = 0;
    virtual void StopMetronome(std::int64_t id) = 0;
    virtual void StopTimer(std::int64_t id) = 0;
    virtual core::Status UpdateNeckDiagram(const WidgetPtr& widget, const std::string& config) = 0;
    virtual core::Status WriteData(const std::string& name, const std::string& content) = 0;
};

// The host side of one loaded plugin: the plugin-facing API plus what the manager needs at
// shutdown.
class PluginServices : public PluginAPI
{
public:
    virtual void stopAllMetronomes() = 0;
    virtual void stopAllTimers() = 0;
    // Closes every window the plugin opened, in opening order.
    virtual void closeWindows() = 0;
    // Removes every bus subscription the plugin made (after a failed load).
    virtual void unsubscribeAll() {}
};

// A window that does nothing, and a host whose every operation does nothing and answers with
// its type's zero value: validation runs plugins against it.
class NoopWindow final : public PluginWindow
{
public:
    void Close() override {}
    void Hide() override {}
    void SetContent(WidgetPtr) override {}
    void SetOnClosed(Action) override {}
    void Show() override {}
};

class NoopServices : public PluginServices
{
public:
    void AddToolbarItem(const std::string&, Action) override {}
    std::shared_ptr<const core::SongInfo> CurrentSong() override { return nullptr; }
    std::string DataDir() override { return {}; }
    std::string GetPref(const std::string&) override { return {}; }
    core::Status LoadSoundfont(const std::string&) override { return {}; }
    core::Result<std::int64_t> LoadWAV(const std::string&) override { return std::int64_t{0}; }
    WidgetPtr NewButton(const std::string&, Action) override { return nullptr; }
    WidgetPtr NewEntry(const std::string&, TextCallback) override { return nullptr; }
    WidgetPtr NewHBox(std::vector<WidgetPtr>) override { return nullptr; }
    WidgetPtr NewLabel(const std::string&) override { return nullptr; }
    WidgetPtr NewMonoLabel(const std::string&) override { return nullptr; }
    core::Result<WidgetPtr> NewNeckDiagram(const std::string&) override { return WidgetPtr{}; }
    WidgetPtr NewSelect(std::vector<std::string>, TextCallback) override { return nullptr; }
    WidgetPtr NewSlider(double, double, double, double, NumberCallback) override { return nullptr; }
    WidgetPtr NewVBox(std::vector<WidgetPtr>) override { return nullptr; }
    std::int64_t NowUnix() override { return 0; }
    void Off(const std::string&, std::int64_t) override {}
    std::int64_t On(const std::string&, core::Handler) override { return 0; }
    core::Status OpenFile(const std::string&) override { return {}; }
    WindowPtr OpenWindow(const std::string&) override { return std::make_shared<NoopWindow>(); }
    void PlayNote(int, double, std::int64_t) override {}
    void PlayNoteAt(int, double, std::int64_t, std::int64_t) override {}
    void PlayWAV(std::int64_t, double, double) override {}
    std::string PluginDir() override { return {}; }
    core::Result<std::string> ReadData(const std::string&) override { return std::string(); }
    void SetLabelText(const WidgetPtr&, const std::string&) override {}
    void SetPref(const std::string&, const std::string&) override {}
    std::int64_t StartMetronome(std::int64_t, std::int64_t, int, int, double, std::int64_t) override
    {
        return 0;
    }
    std::int64_t StartTimer(std::int64_t, Action) override { return 0; }
    std::int64_t StartWAVMetronome(std::int64_t, std::int64_t, std::int64_t, double, double,
                                   double) override
    {
        return 0;
    }
    void StopAllNotes() override {}
    void StopMetronome(std::int64_t) override {}
    void StopTimer(std::int64_t) override {}
    core::Status UpdateNeckDiagram(const WidgetPtr&, const std::string&) override { return {}; }
    core::Status WriteData(const std::string&, const std::string&) override { return {}; }

    void stopAllMetronomes() override {}
    void stopAllTimers() override {}
    void closeWindows() override {}
};

} // namespace corvanta::plugin
