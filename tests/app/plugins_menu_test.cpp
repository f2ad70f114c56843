/*
 * Drives the real window's Plugins menu through the shell fixture. Plugin folders are written into
 * the fixture's plugin directory, loaded with plugins.LoadAll, and then the menu's items are read
 * back as plain strings. Dialogs are scripted through the fixture's dialogs object, and the tests
 * check the infos, errors and confirmations it records. The list of disabled plugins is read from
 * and written to prefs under kKeyDisabledPlugins. Tests write and load plugins before asking the
 * menu to rebuild, so the menu reflects them.
 */
#include "app/settings.h"
#include "shell_fixture.h"

#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>

#include <filesystem>
#include <fstream>

namespace corvanta::app::testing {
namespace {

namespace fs = std::filesystem;

// "Name: Open+ Enable- Disable+" for a plugin's submenu, or the item's text for other items.
std::vector<std::string> pluginItems(const QMenu* menu)
{
    // A separator shows as a dash. A submenu item shows its name, a colon, then each sub-action
    // with + when it is enabled and - when it is not, e.g. "Quiet: Open- Enable- Disable+".
    std::vector<std::string> out;
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            out.push_back("—");
            continue;
        }
        std::string item = a->text().toStdString();
        if (const QMenu* sub = a->menu()) {
            item += ":";
            for (const QAction* s : sub->actions())
                item += " " + s->text().toStdString() + (s->isEnabled() ? "+" : "-");
        }
        out.push_back(item);
    }
    return out;
}

// Returns the action named item inside the submenu of the plugin named plugin, or null when either
// is missing. The callers trigger the result directly, so they rely on it being found.
QAction* subAction(const QMenu* menu, const std::string& plugin, const std::string& item)
{
    for (const QAction* a : menu->actions())
        if (a->menu() && a->text().toStdString() == plugin)
            for (QAction* s : a->menu()->actions())
                if (s->text().toStdString() == item)
                    return s;
    return nullptr;
}

class PluginsMenuTest : public ShellTest
{
protected:
    std::string pluginDir() const { return plugins.pluginDir(); }
    void addPlugin(const std::string& folder, const std::string& name, const std::string& script,
                   const std::string& description = "")
    {
        // Each plugin is a folder holding plugin.toml (name, version 1.0 and description) and
        // main.lua (the script). The streams are temporaries, so each file is flushed and closed
        // at the end of its statement, before the plugins are loaded.
        const fs::path dir = fs::path(pluginDir()) / folder;
        fs::create_directories(dir);
        std::ofstream(dir / "plugin.toml") << "name = \"" << name << "\"\nversion = \"1.0\"\n"
                                           << "description = \"" << description << "\"\n";
        std::ofstream(dir / "main.lua") << script;
    }
};

TEST_F(PluginsMenuTest, WithoutPluginsOnlyTheThreeFixedItems)
{
    TabViewer& tv = viewer();
    tv.pluginsMenu().rebuild();
    EXPECT_EQ(pluginItems(tv.pluginsMenu().menu()),
              (std::vector<std::string>{"Settings…", "Open Plugin Folder", "Install Plugin…"}));
    std::vector<std::string> titles;
    for (const QAction* a : tv.window()->menuBar()->actions())
        titles.push_back(a->text().toStdString());
    EXPECT_EQ(titles, (std::vector<std::string>{"File", "View", "Playback", "Plugins", "Help"}));
}

TEST_F(PluginsMenuTest, EachPluginShowsWhatCanBeDoneWithIt)
{
    // Four plugins in four states: Loaded loads normally, Failed raises an error in on_init, Off
    // is reported as disabled, and Quiet loads but never registers an open function.
    addPlugin("a", "Loaded", "");
    addPlugin("b", "Failed", "plugin.on_init = function() error('no') end");
    addPlugin("c", "Off", "");
    addPlugin("d", "Quiet", "");
    plugins.IsDisabled = [](const std::string& n) { return n == "Off"; };
    plugins.LoadAll();
    int opened = 0;
    plugins.registerPluginOpenFn("Loaded", [&] { ++opened; });

    TabViewer& tv = viewer();
    tv.pluginsMenu().rebuild();
    // Open is enabled only for a loaded plugin that registered an open function. Enable is offered
    // for one that failed or is disabled, and Disable for one that is running. A separator divides
    // the fixed items from the plugins.
    EXPECT_EQ(pluginItems(tv.pluginsMenu().menu()),
              (std::vector<std::string>{
                  "Settings…", "Open Plugin Folder", "Install Plugin…", "—",
                  "Loaded: Open+ Enable- Disable+", "Failed: Open- Enable+ Disable-",
                  "Off: Open- Enable+ Disable-", "Quiet: Open- Enable- Disable+"}));
    subAction(tv.pluginsMenu().menu(), "Loaded", "Open")->trigger();
    EXPECT_EQ(opened, 1);
}

TEST_F(PluginsMenuTest, EnableAndDisableTakeEffectAtTheNextStart)
{
    addPlugin("a", "Metro", "");
    // The stored list names Metro and also Gone, which has no folder. Enabling Metro must remove
    // only Metro and keep Gone.
    prefs.SetString(kKeyDisabledPlugins, "Metro,Gone");
    plugins.IsDisabled = [](const std::string& n) { return n == "Metro"; };
    plugins.LoadAll();
    TabViewer& tv = viewer();
    tv.pluginsMenu().rebuild();
    subAction(tv.pluginsMenu().menu(), "Metro", "Enable")->trigger();
    EXPECT_EQ(prefs.String(kKeyDisabledPlugins, "?"), "Gone");
    // Disabling appends the name at the end of the list, giving Gone,Metro. Each change is
    // announced with an info saying it takes effect at the next launch.
    tv.pluginsMenu().disablePlugin("Metro");
    EXPECT_EQ(prefs.String(kKeyDisabledPlugins, "?"), "Gone,Metro");
    EXPECT_EQ(dialogs.infos, (std::vector<std::string>{
                                 "Plugin Enabled / Metro will be enabled on next launch.",
                                 "Plugin Disabled / Metro will be disabled on next launch."}));
    // Metro was disabled when the plugins loaded, and Enable does not load it now.
    EXPECT_FALSE(plugins.IsLoaded("Metro")) << "nothing changes in the running program";
}

TEST_F(PluginsMenuTest, SettingsStoresExactlyTheUncheckedNames)
{
    TabViewer& tv = viewer();
    // With no plugin folders the settings show only an info naming the folder, and no confirm
    // dialog opens.
    tv.pluginsMenu().showSettings();
    EXPECT_EQ(dialogs.infos, std::vector<std::string>{"Settings / No plugins found.\n\nPlace "
                                                      "plugin folders in:\n" +
                                                      pluginDir()});
    EXPECT_TRUE(dialogs.confirmed.empty());

    addPlugin("a", "Alpha", "", "First one");
    addPlugin("b", "Beta", "");
    // Beta is stored as disabled. Vanished has no folder, so it gets no checkbox.
    prefs.SetString(kKeyDisabledPlugins, "Beta,Vanished");
    std::vector<std::string> shown;
    // The scripted confirm records each checkbox's label and state, unchecks Alpha, and answers
    // Save.
    dialogs.onConfirm = [&](QWidget* box) {
        for (QCheckBox* c : box->findChildren<QCheckBox*>()) {
            shown.push_back(c->text().toStdString() + (c->isChecked() ? " [x]" : " [ ]"));
            if (c->text().startsWith(QStringLiteral("Alpha")))
                c->setChecked(false);
        }
        return true;
    };
    tv.pluginsMenu().showSettings();
    // A label is the name, two spaces, v and the version, then an em dash and the description only
    // when there is one. A ticked box means the plugin is enabled.
    EXPECT_EQ(shown, (std::vector<std::string>{"Alpha  v1.0 — First one [x]", "Beta  v1.0 [ ]"}));
    EXPECT_EQ(dialogs.confirmed, std::vector<std::string>{"Settings / Save / Cancel"});
    // Saving stores exactly the unchecked names, Alpha then Beta, so Vanished, which had no box,
    // drops out of the list.
    EXPECT_EQ(prefs.String(kKeyDisabledPlugins, "?"), "Alpha,Beta");

    // Answering false is Cancel: every box is ticked, yet the stored list stays as it was.
    dialogs.onConfirm = [](QWidget* box) {
        for (QCheckBox* c : box->findChildren<QCheckBox*>())
            c->setChecked(true);
        return false;
    };
    tv.pluginsMenu().showSettings();
    EXPECT_EQ(prefs.String(kKeyDisabledPlugins, "?"), "Alpha,Beta") << "Cancel stores nothing";
}

TEST_F(PluginsMenuTest, InstallingLoadsThePluginAndListsIt)
{
    QTemporaryDir source;
    const fs::path src = fs::path(source.path().toStdString()) / "hello";
    fs::create_directories(src);
    std::ofstream(src / "plugin.toml") << "name = \"Hello\"\nversion = \"2\"\n";
    std::ofstream(src / "main.lua") << "plugin.on_init = function() print('hello started') end";

    TabViewer& tv = viewer();
    // Answer 1 picks the second choice, Install from Directory…, and the folder answer points at
    // the prepared source folder.
    dialogs.actionAnswers = {1};
    dialogs.folderAnswers = {
        {FileChoice::Outcome::Chosen, QString::fromStdString(src.string()), {}}};
    // Index 2 is the third fixed item, Install Plugin….
    tv.pluginsMenu().menu()->actions()[2]->trigger(); // Install Plugin…
    EXPECT_EQ(
        dialogs.actionsShown,
        std::vector<std::string>{"Install Plugin / Choose how to install the plugin: / "
                                 "Install from ZIP File… / Install from Directory… / Cancel"});
    // The streamed message is evaluated only when the check fails, so errors[0] is read only when
    // there is an error.
    EXPECT_TRUE(dialogs.errors.empty()) << dialogs.errors[0];
    // Installing from a directory copies the folder into the plugin directory under its own name.
    // It loads the plugin and lists it in the menu with no explicit rebuild.
    EXPECT_TRUE(fs::exists(fs::path(pluginDir()) / "hello" / "main.lua"));
    EXPECT_TRUE(plugins.IsLoaded("Hello"));
    EXPECT_EQ(pluginItems(tv.pluginsMenu().menu()).back(), "Hello: Open- Enable- Disable+");
    EXPECT_EQ(dialogs.infos.back(), "Plugin Installed / The plugin was installed successfully and "
                                    "is now available in the Plugins menu.");
}

TEST_F(PluginsMenuTest, FailedOrCancelledInstallationsSaySoAndChangeNothing)
{
    QTemporaryDir source;
    const std::string notZip = source.path().toStdString() + "/plugin.zip";
    std::ofstream(notZip) << "not an archive";
    TabViewer& tv = viewer();
    // The three ZIP answers are taken in order: a file that is not an archive, a chooser failure
    // with its message, and a default answer, which the third call treats as cancelled.
    dialogs.zipAnswers = {{FileChoice::Outcome::Chosen, QString::fromStdString(notZip), {}},
                          {FileChoice::Outcome::Failed, {}, "portal unavailable"},
                          {}};
    tv.pluginsMenu().installFromZip();
    tv.pluginsMenu().installFromZip();
    tv.pluginsMenu().installFromZip(); // cancelled
    // Answer -1 declines the install chooser.
    dialogs.actionAnswers = {-1};
    tv.pluginsMenu().showInstallPlugin();
    // Only the two failures report errors. Cancelling, in either place, shows nothing, and no
    // install info appears.
    EXPECT_EQ(dialogs.errors, (std::vector<std::string>{"cannot open zip: Not a zip archive",
                                                        "portal unavailable"}));
    EXPECT_TRUE(dialogs.infos.empty());
}

TEST_F(PluginsMenuTest, OpenPluginFolderShowsItOrSaysWhy)
{
    TabViewer& tv = viewer();
    // The folder is shown through the dialogs object. With folderOpens false, the same call
    // reports an error naming the folder instead.
    tv.pluginsMenu().openPluginFolder();
    EXPECT_EQ(dialogs.foldersShown, std::vector<std::string>{pluginDir()});
    dialogs.folderOpens = false;
    tv.pluginsMenu().openPluginFolder();
    EXPECT_EQ(dialogs.errors,
              std::vector<std::string>{"could not open plugin folder: no file manager could show " +
                                       pluginDir()});
}

} // namespace
} // namespace corvanta::app::testing
