#pragma once

#include "core/cancel_handle.h"
#include "core/clock.h"
#include "core/event_bus.h"
#include "core/preferences.h"
#include "core/song_info.h"
#include "plugin/manager.h"
#include "plugin/plugin_api.h"
#include "plugin/plugin_ui.h"
#include "plugin/sound_engine.h"
#include "plugin/task_group.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace corvanta::plugin {

// What every plugin's host services share: long-lived objects owned by the program's wiring,
// which must outlive the services. Null members mean "not available": no preferences (reads
// are empty, writes dropped), no sound engine (loads fail, plays are silent), no UI (no
// widgets, windows that do nothing). The clock defaults to the steady clock.
struct HostEnv
{
    core::EventBus* bus = nullptr;
    core::Preferences* prefs = nullptr;
    SoundEngine* sound = nullptr;
    PluginUi* ui = nullptr;
    core::Clock* clock = nullptr;
    // The per-user configuration folder plugin data lives under ("." when unknown).
    std::string configDir;
};

// The manager's shell callbacks as one plugin's services reach them. An empty function means
// the callback is not installed.
struct ShellHooks
{
    std::function<void(const std::string& name, Action action)> registerPluginOpenFn;
    std::function<void(const std::string& label, Action action)> addToolbarItem;
    core::SongInfoFn currentSong;
    std::function<core::Status(const std::string& path)> openFile;
};

// OpenFile's answer when the host cannot open scores.
inline constexpr const char* kOpenFileUnsupported = "open_file: not supported by this host";

// The host services of one loaded plugin: events, windows and widgets, its open action,
// namespaced preferences, its confined data folder, sound, the current song, and its own
// timers and metronomes, each on a background task. Any operation may be called from any
// thread. Destroying it stops its timers, metronomes and pending delayed notes and waits for
// their tasks.
class HostServices final : public PluginServices
{
public:
    HostServices(std::string name, std::string pluginDir, HostEnv env, ShellHooks hooks);
    ~HostServices() override;
    HostServices(const HostServices&) = delete;
    HostServices& operator=(const HostServices&) = delete;

    void AddToolbarItem(const std::string& label, Action action) override;
    std::shared_ptr<const core::SongInfo> CurrentSong() override;
    std::string DataDir() override;
    std::string GetPref(const std::string& key) override;
    core::Status LoadSoundfont(const std::string& path) override;
    core::Result<std::int64_t> LoadWAV(const std::string& path) override;
    WidgetPtr NewButton(const std::string& label, Action action) override;
    WidgetPtr NewEntry(const std::string& placeholder, TextCallback onChange) override;
    WidgetPtr NewHBox(std::vector<WidgetPtr> children) override;
    WidgetPtr NewLabel(const std::string& text) override;
    WidgetPtr NewMonoLabel(const std::string& text) override;
    core::Result<WidgetPtr> NewNeckDiagram(const std::string& config) override;
    WidgetPtr NewSelect(std::vector<std::string> options, TextCallback onChange) override;
    WidgetPtr NewSlider(double a, double b, double step, double value,
                        NumberCallback onChange) override;
    WidgetPtr NewVBox(std::vector<WidgetPtr> children) override;
    std::int64_t NowUnix() override;
    void Off(const std::string& event, std::int64_t id) override;
    std::int64_t On(const std::string& event, core::Handler handler) override;
    core::Status OpenFile(const std::string& path) override;
    WindowPtr OpenWindow(const std::string& title) override;
    void PlayNote(int note, double velocity, std::int64_t durationMs) override;
    void PlayNoteAt(int note, double velocity, std::int64_t durationMs,
                    std::int64_t delayMs) override;
    void PlayWAV(std::int64_t sampleID, double gain, double semitones) override;
    std::string PluginDir() override;
    core::Result<std::string> ReadData(const std::string& name) override;
    void SetLabelText(const WidgetPtr& widget, const std::string& text) override;
    void SetPref(const std::string& key, const std::string& value) override;
    std::int64_t StartMetronome(std::int64_t bpm, std::int64_t beats, int accentNote,
                                int normalNote, double velocity, std::int64_t durationMs) override;
    std::int64_t StartTimer(std::int64_t intervalMs, Action callback) override;
    std::int64_t StartWAVMetronome(std::int64_t bpm, std::int64_t beats, std::int64_t sampleID,
                                   double accentShift, double normalShift, double gain) override;
    void StopAllNotes() override;
    void StopMetronome(std::int64_t id) override;
    void StopTimer(std::int64_t id) override;
    core::Status UpdateNeckDiagram(const WidgetPtr& widget, const std::string& config) override;
    core::Status WriteData(const std::string& name, const std::string& content) override;

    void stopAllMetronomes() override;
    void stopAllTimers() override;
    void closeWindows() override;
    void unsubscribeAll() override;

    // Stores a metronome's cancellation handle; returns its new id.
    std::int64_t registerMetronome(std::shared_ptr<core::CancelHandle> cancel);

private:
    using Handles = std::map<std::int64_t, std::shared_ptr<core::CancelHandle>>;
    std::string prefKey(const std::string& key) const;
    // Runs a metronome task clicking through `click(accent)`.
    std::int64_t startMetronome(std::int64_t bpm, std::int64_t beats,
                                std::function<void(bool accent)> click);

    const std::string name_;
    const std::string pluginDir_;
    const HostEnv env_;
    const ShellHooks hooks_;
    // The environment's clock, or a steady clock of our own; tasks hold it too.
    const std::shared_ptr<core::Clock> clock_;

    // Guards subscriptions_: the plugin's live bus subscriptions (event name and id).
    std::mutex subscriptionsMu_;
    std::vector<std::pair<std::string, std::int64_t>> subscriptions_;

    // Guards windows_: windows open from any thread, the manager closes them at shutdown.
    std::mutex windowsMu_;
    std::vector<WindowPtr> windows_;

    // Guards nextMetronomeID_ and metronomes_; held only to take an id or change the map.
    std::mutex metronomeMu_;
    std::int64_t nextMetronomeID_ = 1;
    Handles metronomes_;

    // Guards nextTimerID_ and timers_; held only to take an id or change the map.
    std::mutex timerMu_;
    std::int64_t nextTimerID_ = 1;
    Handles timers_;

    // Fired when the services go away, ending delayed notes still waiting.
    const std::shared_ptr<core::CancelHandle> closing_ = std::make_shared<core::CancelHandle>();
    // Its destructor waits for the tasks; they hold everything they use themselves.
    TaskGroup tasks_;
};

// Builds each plugin's HostServices for the manager from the shared environment; the manager's
// shell callbacks are read at every call, so they may be installed after this is built.
ServicesFactory hostServicesFactory(HostEnv env);

} // namespace corvanta::plugin
