/*
 * Finds, loads and stops the plugins under one folder. LoadAll makes sure the folder exists, lists
 * its subfolders and calls loadPlugin for each one not already running or disabled. loadPlugin
 * reads the manifest, builds that plugin's services, creates the LuaPlugin and runs on_init;
 * plugins_ and apis_ are appended together, so each plugin shares an index with its services. A
 * failure at either step stops what the plugin started, drops an open function it newly
 * registered, and keeps its services in retired_. ShutdownAll works in reverse load order.
 * openFnsMu_ guards the open functions.
 */
#include "plugin/manager.h"

#include "core/quote.h"
#include "plugin/lua_plugin.h"
#include "plugin/paths.h"

#include <filesystem>
#include <set>

namespace corvanta::plugin {

namespace fs = std::filesystem;

Manager::Manager(core::EventBus& bus, ServicesFactory services, std::string pluginDir)
    : bus_(bus), services_(std::move(services)), pluginDir_(std::move(pluginDir))
{
}

std::shared_ptr<PluginServices> Manager::newPluginAPI(const std::string& name,
                                                      const std::string& dir)
{
    // Without a factory, each plugin gets NoopServices.
    if (services_)
        return services_(*this, name, dir);
    return std::make_shared<NoopServices>();
}

void Manager::LoadAll()
{
    if (auto st = makeFolders(pluginDir_); !st) {
        core::logLine("plugin: cannot create plugin dir " + pluginDir_ + ": " + st.error().text());
        return;
    }
    std::error_code ec;
    const std::vector<std::string> folders = pluginFolders(pluginDir_, ec);
    if (ec) {
        core::logLine("plugin: cannot read plugin dir " + pluginDir_ + ": " + ec.message());
        return;
    }
    // A second run (after an installation) starts only plugins that are not running yet.
    std::set<std::string, std::less<>> running;
    for (const auto& p : plugins_)
        running.insert(p->Name());

    for (const std::string& folder : folders) {
        const std::string dir = (fs::path(pluginDir_) / folder).string();
        const auto manifest = readManifest(dir);
        // A folder whose manifest cannot be read is not skipped here; loadPlugin reports that
        // error.
        if (manifest && running.contains(manifest->Name))
            continue;
        // IsDisabled is optional; an empty callback disables nothing.
        if (manifest && IsDisabled && IsDisabled(manifest->Name)) {
            core::logLine("plugin: skipping disabled plugin " + core::quoted(manifest->Name));
            continue;
        }
        if (auto st = loadPlugin(dir); !st)
            core::logLine("plugin: skipping " + folder + ": " + st.error().text());
    }
}

core::Status Manager::loadPlugin(const std::string& dir)
{
    auto manifest = readManifest(dir);
    if (!manifest)
        return manifest.error();
    const Manifest& m = *manifest;
    // registerPluginOpenFn never replaces an entry. So discard erases the entry only when none
    // existed before this attempt, and an earlier plugin's registration stays.
    const bool hadOpenFn = static_cast<bool>(PluginOpenFn(m.Name));

    std::shared_ptr<PluginServices> api = newPluginAPI(m.Name, dir);
    const std::string entryPath =
        (fs::path(dir) / (m.Entry.empty() ? "main.lua" : m.Entry)).string();

    // Whatever a failed plugin started before it failed is stopped, and its interpreter closed.
    auto discard = [&](std::unique_ptr<LuaPlugin> plugin) {
        // Destroying the plugin first closes its interpreter. Its Lua callbacks are then released
        // before the host-side timers, windows and subscriptions are stopped.
        plugin.reset();
        api->stopAllMetronomes();
        api->stopAllTimers();
        api->closeWindows();
        api->unsubscribeAll();
        if (!hadOpenFn) {
            std::lock_guard lock(openFnsMu_);
            pluginOpenFns_.erase(m.Name);
        }
        // Tasks that were running may still hold the services for a moment.
        retired_.push_back(api);
    };

    // The services are passed by reference. The shared pointer stays alive in apis_ or retired_,
    // so it outlives the plugin as newLuaPlugin requires.
    auto plugin = newLuaPlugin(entryPath, *api, m);
    if (!plugin) {
        discard(nullptr);
        return core::wrap("load " + m.Name, plugin.error());
    }
    if (auto st = (*plugin)->Init(*api); !st) {
        discard(std::move(*plugin));
        return core::wrap("init " + m.Name, st.error());
    }
    // plugins_ and apis_ are appended together, so index i names one plugin and its services.
    plugins_.push_back(std::move(*plugin));
    apis_.push_back(std::move(api));
    core::logLine("plugin: loaded " + core::quoted(m.Name) + " v" + m.Version);
    return {};
}

void Manager::ShutdownAll()
{
    // Counting down with i-- > 0 avoids unsigned wrap: for three plugins it visits 2, 1, 0.
    for (std::size_t i = plugins_.size(); i-- > 0;) {
        Plugin& plugin = *plugins_[i];
        if (auto st = plugin.Shutdown(); !st)
            core::logLine("plugin: shutdown " + core::quoted(plugin.Name()) + ": " +
                          st.error().text());
        // Host-side work is stopped after the hook, so on_shutdown still finds its timers and
        // windows.
        apis_[i]->stopAllMetronomes();
        apis_[i]->stopAllTimers();
        apis_[i]->closeWindows();
    }
}

std::vector<Manifest> Manager::Loaded() const
{
    // Only name and version are copied from each plugin.
    std::vector<Manifest> out;
    for (const auto& p : plugins_) {
        Manifest m;
        m.Name = p->Name();
        m.Version = p->Version();
        out.push_back(std::move(m));
    }
    return out;
}

bool Manager::IsLoaded(const std::string& name) const
{
    for (const auto& p : plugins_)
        if (p->Name() == name)
            return true;
    return false;
}

Action Manager::PluginOpenFn(const std::string& name) const
{
    std::lock_guard lock(openFnsMu_);
    auto it = pluginOpenFns_.find(name);
    // The action is copied under the lock, so the caller runs it without holding openFnsMu_. An
    // unknown name gives an empty Action.
    return it == pluginOpenFns_.end() ? Action{} : it->second;
}

void Manager::registerPluginOpenFn(const std::string& name, Action action)
{
    std::lock_guard lock(openFnsMu_);
    // try_emplace keeps the first registration for a name.
    pluginOpenFns_.try_emplace(name, std::move(action));
}

core::Status Manager::InitDefaultPlayback()
{
    // An unset function counts as success.
    if (!InitDefaultPlaybackFn)
        return {};
    return InitDefaultPlaybackFn();
}

} // namespace corvanta::plugin
