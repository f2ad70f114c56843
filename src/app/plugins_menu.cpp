/*
 * Builds the Plugins menu and carries out the actions it offers: settings, opening the plugin
 * folder, installing, enabling and disabling. rebuild lists each manifest discovered in the plugin
 * folder and asks the manager, when there is one, which plugins are loaded. Enable, disable and
 * the Settings dialog only rewrite the disabled-plugin list in the preferences, so they take
 * effect at the next launch. Installing runs from a chooser through doInstallZip or doInstallDir
 * to postInstall, which reloads plugins, queues a rebuild through runOnUi and reports success.
 */
#include "app/plugins_menu.h"

#include "app/settings.h"
#include "plugin/install.h"
#include "plugin/manager.h"
#include "plugin/manifest.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace corvanta::app {

PluginsMenu::PluginsMenu(Parts parts)
    : prefs_(parts.prefs), dialogs_(parts.dialogs), plugins_(parts.plugins),
      runOnUi_(std::move(parts.runOnUi)), parent_(parts.parent), rebuilt_(std::move(parts.rebuilt))
{
}

std::string PluginsMenu::pluginFolder() const
{
    // Without a manager, as in tests, the default folder from plugin::PluginDir is used, so
    // discovery and installation still have a target.
    return plugins_ != nullptr ? plugins_->pluginDir() : plugin::PluginDir();
}

void PluginsMenu::rebuild()
{
    // The folder is scanned again on each rebuild, so the menu shows what it holds now rather than
    // at start-up.
    const std::vector<plugin::Manifest> found = plugin::DiscoverAll(pluginFolder());

    // parent_ owns the new menu; menu_ keeps pointing at the old one until the new menu is
    // complete.
    auto* menu = new QMenu(QStringLiteral("Plugins"), parent_);
    QObject::connect(menu->addAction(QString::fromUtf8("Settings…")), &QAction::triggered,
                     [this] { showSettings(); });
    QObject::connect(menu->addAction(QStringLiteral("Open Plugin Folder")), &QAction::triggered,
                     [this] { openPluginFolder(); });
    QObject::connect(menu->addAction(QString::fromUtf8("Install Plugin…")), &QAction::triggered,
                     [this] { showInstallPlugin(); });
    if (!found.empty())
        menu->addSeparator();
    for (const plugin::Manifest& m : found) {
        const bool loaded = plugins_ != nullptr && plugins_->IsLoaded(m.Name);
        // Only a loaded plugin can supply an open function; for any other plugin an empty Action
        // leaves Open disabled.
        plugin::Action open = loaded ? plugins_->PluginOpenFn(m.Name) : plugin::Action{};
        QMenu* sub = menu->addMenu(QString::fromStdString(m.Name));
        QAction* openItem = sub->addAction(QStringLiteral("Open"));
        openItem->setEnabled(static_cast<bool>(open));
        // The lambda keeps its own copy of the action, and the emptiness check makes a trigger for
        // an unloaded plugin do nothing.
        QObject::connect(openItem, &QAction::triggered, [open] {
            if (open)
                open();
        });
        QAction* enable = sub->addAction(QStringLiteral("Enable"));
        enable->setEnabled(!loaded);
        QObject::connect(enable, &QAction::triggered,
                         [this, name = m.Name] { enablePlugin(name); });
        QAction* disable = sub->addAction(QStringLiteral("Disable"));
        disable->setEnabled(loaded);
        QObject::connect(disable, &QAction::triggered,
                         [this, name = m.Name] { disablePlugin(name); });
    }

    // The old menu is deleted once control returns to the event loop, not at once, so a signal it
    // is still delivering is not cut short.
    if (menu_ != nullptr)
        menu_->deleteLater();
    menu_ = menu;
    // The caller is told last, so menu() already returns the new menu when rebuilt_ runs.
    rebuilt_();
}

void PluginsMenu::showSettings()
{
    const std::vector<plugin::Manifest> found = plugin::DiscoverAll(pluginFolder());
    if (found.empty()) {
        dialogs_.showInformation("Settings", "No plugins found.\n\nPlace plugin folders in:\n" +
                                                 pluginFolder());
        return;
    }
    // The stored text lists disabled plugin names; any plugin missing from it starts checked.
    const auto disabled = parseDisabledPlugins(prefs_.String(kKeyDisabledPlugins, ""));
    auto* box = new QWidget();
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(new QLabel(QStringLiteral("Plugins (changes take effect on next launch):")));
    // The dialog owns the box and its check boxes; their states are followed as they change.
    std::vector<bool> checked;
    for (std::size_t i = 0; i < found.size(); ++i) {
        const plugin::Manifest& m = found[i];
        std::string text = m.Name + "  v" + m.Version;
        if (!m.Description.empty())
            text += " — " + m.Description;
        auto* check = new QCheckBox(QString::fromStdString(text));
        check->setChecked(!disabled.contains(m.Name));
        checked.push_back(check->isChecked());
        // The reference to checked stays valid because confirm returns before this function does;
        // the index i pairs each box with found[i].
        QObject::connect(check, &QCheckBox::toggled, [&checked, i](bool on) { checked[i] = on; });
        layout->addWidget(check);
    }
    // Cancel leaves the preferences untouched.
    if (!dialogs_.confirm("Settings", box, "Save", "Cancel"))
        return;
    // The whole list is replaced, so names of plugins no longer in the folder drop out of the
    // disabled set.
    std::set<std::string, std::less<>> unchecked;
    for (std::size_t i = 0; i < found.size(); ++i)
        if (!checked[i])
            unchecked.insert(found[i].Name);
    SaveDisabledPlugins(prefs_, unchecked);
}

void PluginsMenu::enablePlugin(const std::string& name)
{
    auto names = parseDisabledPlugins(prefs_.String(kKeyDisabledPlugins, ""));
    // Erasing a name that is not in the set changes nothing, but the list is still saved and the
    // message still shown.
    names.erase(name);
    SaveDisabledPlugins(prefs_, names);
    dialogs_.showInformation("Plugin Enabled", name + " will be enabled on next launch.");
}

void PluginsMenu::disablePlugin(const std::string& name)
{
    auto names = parseDisabledPlugins(prefs_.String(kKeyDisabledPlugins, ""));
    // Adding a name that is already disabled leaves the set unchanged.
    names.insert(name);
    SaveDisabledPlugins(prefs_, names);
    dialogs_.showInformation("Plugin Disabled", name + " will be disabled on next launch.");
}

void PluginsMenu::openPluginFolder()
{
    // showFolder reports false when nothing could show the folder; only then is the error raised.
    if (!dialogs_.showFolder(pluginFolder()))
        dialogs_.showError("could not open plugin folder: no file manager could show " +
                           pluginFolder());
}

void PluginsMenu::showInstallPlugin()
{
    const int chosen =
        dialogs_.chooseAction("Install Plugin", "Choose how to install the plugin:",
                              {"Install from ZIP File…", "Install from Directory…"}, "Cancel");
    // Any other result, such as Cancel, does nothing.
    if (chosen == 0)
        installFromZip();
    else if (chosen == 1)
        installFromDir();
}

void PluginsMenu::installFromZip()
{
    const FileChoice choice = dialogs_.chooseZipFile();
    // Failed is reported; any other outcome but Chosen, such as a cancelled chooser, returns
    // without a message.
    if (choice.outcome == FileChoice::Outcome::Failed) {
        dialogs_.showError(choice.error);
        return;
    }
    if (choice.outcome != FileChoice::Outcome::Chosen)
        return;
    // A false status carries an error whose text is shown; postInstall runs only after a
    // successful install.
    if (auto st = doInstallZip(choice.path.toStdString()); !st) {
        dialogs_.showError(st.error().text());
        return;
    }
    postInstall();
}

void PluginsMenu::installFromDir()
{
    const FileChoice choice = dialogs_.chooseFolder();
    if (choice.outcome == FileChoice::Outcome::Failed) {
        dialogs_.showError(choice.error);
        return;
    }
    if (choice.outcome != FileChoice::Outcome::Chosen)
        return;
    if (auto st = doInstallDir(choice.path.toStdString()); !st) {
        dialogs_.showError(st.error().text());
        return;
    }
    postInstall();
}

core::Status PluginsMenu::doInstallZip(const std::string& zipPath)
{
    return plugin::doInstallZip(zipPath, pluginFolder());
}

core::Status PluginsMenu::doInstallDir(const std::string& dir)
{
    return plugin::doInstallDir(dir, pluginFolder());
}

void PluginsMenu::postInstall()
{
    // Plugins are loaded before the rebuild so that IsLoaded already sees the new plugin.
    if (plugins_ != nullptr)
        plugins_->LoadAll();
    // The rebuild goes through runOnUi_, so the menu widgets are created on the UI thread.
    runOnUi_([this] { rebuild(); });
    dialogs_.showInformation(
        "Plugin Installed",
        "The plugin was installed successfully and is now available in the Plugins menu.");
}

} // namespace corvanta::app
