#pragma once

#include "app/dialogs.h"
#include "app/preferences.h"
#include "core/error.h"
#include "core/ui_thread.h"

#include <functional>
#include <string>

class QMenu;
class QWidget;

namespace corvanta::plugin {
class Manager;
}

namespace corvanta::app {

// The Plugins menu, the Settings dialog and plugin installation.
class PluginsMenu
{
public:
    struct Parts
    {
        Preferences& prefs;
        Dialogs& dialogs;
        // Null in tests without plugins: the menu then lists what the plugin folder holds.
        plugin::Manager* plugins;
        core::RunOnUiThread runOnUi;
        // Owns the menus.
        QWidget* parent;
        // Called after the menu was rebuilt, to put it into the menu bar.
        std::function<void()> rebuilt;
    };

    explicit PluginsMenu(Parts parts);
    PluginsMenu(const PluginsMenu&) = delete;
    PluginsMenu& operator=(const PluginsMenu&) = delete;

    // Rebuilds the menu from the plugins found now; the old one is deleted later.
    void rebuild();
    void showSettings();
    // Mark a plugin to be enabled or disabled at the next start.
    void enablePlugin(const std::string& name);
    void disablePlugin(const std::string& name);
    void openPluginFolder();
    void showInstallPlugin();
    void installFromZip();
    void installFromDir();
    core::Status doInstallZip(const std::string& zipPath);
    core::Status doInstallDir(const std::string& dir);
    // Loads the new plugin, rebuilds the menu and says so.
    void postInstall();
    // The folder plugins are loaded from and installed into.
    std::string pluginFolder() const;

    QMenu* menu() const { return menu_; }

private:
    Preferences& prefs_;
    Dialogs& dialogs_;
    plugin::Manager* plugins_;
    core::RunOnUiThread runOnUi_;
    QWidget* parent_;
    std::function<void()> rebuilt_;
    QMenu* menu_ = nullptr;
};

} // namespace corvanta::app
