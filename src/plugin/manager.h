#pragma once

#include "core/error.h"
#include "core/event_bus.h"
#include "core/song_info.h"
#include "plugin/manifest.h"
#include "plugin/plugin_api.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace corvanta::plugin {

// One loaded plugin.
class Plugin
{
public:
    virtual ~Plugin() = default;
    // Starts the plugin (its on_init hook).
    virtual core::Status Init(PluginAPI& api) = 0;
    virtual std::string Name() const = 0;
    // Stops the plugin (its on_shutdown hook) and frees its interpreter.
    virtual core::Status Shutdown() = 0;
    virtual std::string Version() const = 0;
};

class Manager;

// Builds the host services of one plugin from its manifest name and folder.
using ServicesFactory = std::function<std::shared_ptr<PluginServices>(
    Manager& manager, const std::string& name, const std::string& dir)>;

// Finds, loads and shuts down the plugins, and holds the shell's callbacks their host services
// reach. Created once by the application wiring; loading, shutdown and queries run on the UI
// thread.
class Manager
{
public:
    // `services` builds each plugin's host services; `pluginDir` is the folder plugins are
    // loaded from (the per-user one in the program, a temporary one in tests).
    Manager(core::EventBus& bus, ServicesFactory services, std::string pluginDir);
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    // Loads every plugin folder that is not disabled and whose manifest name is not loaded yet.
    void LoadAll();
    core::Status loadPlugin(const std::string& dir);
    // Shuts every plugin down, last loaded first; then stops its metronomes and timers and
    // closes its windows.
    void ShutdownAll();

    // Name and Version of each loaded plugin, in load order.
    std::vector<Manifest> Loaded() const;
    bool IsLoaded(const std::string& name) const;
    // The plugin's open action (its first toolbar item), or an empty function.
    Action PluginOpenFn(const std::string& name) const;
    // Records `action` as the plugin's open action unless it already has one. Any thread.
    void registerPluginOpenFn(const std::string& name, Action action);

    core::EventBus& Bus() { return bus_; }
    std::shared_ptr<PluginServices> newPluginAPI(const std::string& name,
                                                 const std::string& dir);
    // Installs the default playback voice through `InitDefaultPlaybackFn`.
    core::Status InitDefaultPlayback();

    const std::string& pluginDir() const { return pluginDir_; }

    // Shell callbacks, installed before anything is loaded and not changed afterwards.
    std::function<void(const std::string& label, Action action)> OnAddToolbarItem;
    core::SongInfoFn CurrentSongFn;
    std::function<core::Status(const std::string& path)> OpenFileFn;
    std::function<bool(const std::string& name)> IsDisabled;
    std::function<core::Status()> InitDefaultPlaybackFn;

private:
    core::EventBus& bus_;
    ServicesFactory services_;
    std::string pluginDir_;
    std::vector<std::unique_ptr<Plugin>> plugins_;
    std::vector<std::shared_ptr<PluginServices>> apis_;
    // Guards pluginOpenFns_: plugins register toolbar items from any thread.
    mutable std::mutex openFnsMu_;
    std::map<std::string, Action, std::less<>> pluginOpenFns_;
};

} // namespace corvanta::plugin
