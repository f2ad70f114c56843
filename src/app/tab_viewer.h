#pragma once

#include "app/audio_export.h"
#include "app/dialogs.h"
#include "app/documents.h"
#include "app/main_window.h"
#include "app/page_views.h"
#include "app/plugins_menu.h"
#include "app/practice_bar.h"
#include "app/preferences.h"
#include "app/settings.h"
#include "app/sound_font_menu.h"
#include "app/track_toggles.h"
#include "app/transport_bar.h"
#include "app/view_settings.h"
#include "core/event_bus.h"
#include "core/ui_thread.h"
#include "playback/playback.h"

#include <QApplication>
#include <QStackedWidget>
#include <QTimer>

#include <memory>
#include <vector>

class QMenu;
class QWidget;

namespace corvanta::plugin {
class Manager;
}
namespace corvanta::audio {
class AudioPlayer;
}

namespace corvanta::app {

// The long-lived objects a TabViewer works with. They are created once, by NewTabViewer in the
// program and by the fixture in tests, and must outlive the viewer.
struct TabViewerParts
{
    QApplication& app;
    Preferences& prefs;
    Dialogs& dialogs;
    core::EventBus& bus;
    playback::Playback& playback;
    // The plugin manager, shut down by the close sequence; null in tests without plugins.
    plugin::Manager* plugins;
    // Runs work on the UI thread: at once when already there, else queued without waiting.
    core::RunOnUiThread runOnUi;
    SongParser parse;
    // Shown in the About dialog.
    std::vector<ThirdPartyNotice> notices;
    // The audio engine the band's SoundFont is loaded into; null in tests without sound.
    audio::AudioPlayer* sound = nullptr;
};

struct ProgramObjects;

// The application window: puts together the documents, the view settings, the page view, the
// transport toolbar and the Plugins menu, and runs the close sequence.
class TabViewer final
{
public:
    // Builds the window, its menus and toolbar, installs the theme and subscribes the transport
    // to the bus. The window is not shown.
    TabViewer(TabViewerParts parts, const AppSettings& settings);
    TabViewer(const TabViewer&) = delete;
    TabViewer& operator=(const TabViewer&) = delete;
    ~TabViewer();

    // Shows the main window and runs the event loop until the application quits; returns the
    // event loop's exit code.
    int Run();
    // The close sequence: stop playback, wait for its workers (so no late beat reaches a plugin),
    // shut plugins down, remember the window's place, write the preferences, quit.
    void closeSequence();

    // Rebuilds the page view of the current song.
    void refresh();
    // Puts the File, View, Plugins and Help menus into the menu bar.
    void rebuildMenuBar();
    void showAbout();
    // Notices to show in the About dialog from now on (the SoundFont's licence, for example).
    void setThirdPartyNotices(std::vector<ThirdPartyNotice> notices);

    Documents& documents() { return *documents_; }
    const Documents& documents() const { return *documents_; }
    ViewSettings& viewSettings() { return *view_; }
    const ViewSettings& viewSettings() const { return *view_; }
    PageViews& pages() { return *pages_; }
    const PageViews& pages() const { return *pages_; }
    TransportBar& transportBar() { return *transportBar_; }
    const TransportBar& transportBar() const { return *transportBar_; }
    PluginsMenu& pluginsMenu() { return *pluginsMenu_; }
    PracticeBar& practiceBar() { return *practiceBar_; }
    SoundFontMenu& soundFontMenu() { return *soundFontMenu_; }

    MainWindow* window() const { return window_.get(); }
    QStackedWidget* pageContainer() const { return pageContainer_; }
    QWidget* pageArea() const { return pageArea_; }
    QMenu* helpMenu() const { return helpMenu_; }

    // Takes ownership of the program's long-lived objects so that they live as long as the
    // viewer (NewTabViewer only).
    void adoptProgramObjects(std::unique_ptr<ProgramObjects> objects);

private:
    void setupUI();
    // Height a page of the multi-page view gets in the window as it is now sized.
    int pageHeight() const;
    // The window changed size: pages that were split for another height are split again once
    // the resizing settles.
    void windowResized();
    // The pages were split by height, for another height than the window now gives them.
    bool splitIsStale() const;

    // Declared first so that it is destroyed last.
    std::unique_ptr<ProgramObjects> owned_;

    Preferences& prefs_;
    Dialogs& dialogs_;
    core::EventBus& bus_;
    playback::Playback& playback_;
    plugin::Manager* plugins_;
    std::vector<ThirdPartyNotice> notices_;
    // Work the bus handlers queue from the playback worker checks this first, so that work still
    // queued when the viewer goes away is dropped.
    std::shared_ptr<char> alive_ = std::make_shared<char>();

    std::unique_ptr<MainWindow> window_;
    QStackedWidget* pageContainer_ = nullptr;
    QWidget* pageArea_ = nullptr;
    QWidget* toolbar_ = nullptr;
    QWidget* practiceRow_ = nullptr;
    QMenu* helpMenu_ = nullptr;
    // Waits for the window's size to settle before the pages are split again.
    QTimer* resplit_ = nullptr;
    // The page height the current pages were split for; 0 when they are not split by height.
    int splitHeight_ = 0;

    std::unique_ptr<ViewSettings> view_;
    std::unique_ptr<Documents> documents_;
    std::unique_ptr<PageViews> pages_;
    std::unique_ptr<TransportBar> transportBar_;
    std::unique_ptr<PluginsMenu> pluginsMenu_;
    std::unique_ptr<PracticeBar> practiceBar_;
    std::unique_ptr<AudioExport> audioExport_;
    std::unique_ptr<SoundFontMenu> soundFontMenu_;
    std::unique_ptr<TrackTogglesPart> trackToggles_;
};

// Registers the application metadata with Qt. Call before creating the application object.
void registerAppMetadata();

// Creates the Qt application and every long-lived object of the program, and the fully wired
// TabViewer that owns them, its window built but not yet shown.
std::unique_ptr<TabViewer> NewTabViewer(int& argc, char** argv);

} // namespace corvanta::app
