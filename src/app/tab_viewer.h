#pragma once

#include "app/dialogs.h"
#include "app/main_window.h"
#include "app/preferences.h"
#include "app/settings.h"
#include "core/error.h"
#include "core/event_bus.h"
#include "core/song_info.h"
#include "core/ui_thread.h"
#include "playback/playback.h"
#include "playback/tempo_control.h"
#include "playback/transport.h"
#include "song/song.h"

#include <QApplication>
#include <QStackedWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

class QAction;
class QIODevice;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QWidget;

namespace corvanta::view {
class TabStaff;
}

namespace corvanta::plugin {
class Manager;
}

namespace corvanta::app {

// Reads a score file from its bytes.
using SongParser = std::function<core::Result<song::Song>(std::span<const std::uint8_t>)>;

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
};

struct ProgramObjects;

// The application object: owns the main window, the current song and the view state; shows
// the menus, the transport toolbar and the page view.
class TabViewer final : private playback::TransportView, private playback::TempoView
{
public:
    // Builds the window, its menus and toolbar, installs the theme and subscribes the transport
    // to the bus. The window is not shown.
    TabViewer(TabViewerParts parts, const AppSettings& settings);
    TabViewer(const TabViewer&) = delete;
    TabViewer& operator=(const TabViewer&) = delete;
    ~TabViewer() override;

    // Shows the main window and runs the event loop until the application quits; returns the
    // event loop's exit code.
    int Run();
    // The close sequence: stop playback, wait for its workers (so no late beat reaches a plugin),
    // shut plugins down, write the preferences, quit.
    void closeSequence();

    // Documents.
    void openFile();
    // Opens a local file as File > Open does once a file is chosen (also used for drops).
    void openChosenFile(const QString& path);
    void loadAndDisplayTab(QIODevice& stream);
    void reopenLastFile();
    void closeFile();
    void refresh();
    // The current song's summary, null when none is open. Safe to call from any thread.
    core::SongInfoPtr currentSongInfo() const;
    // The open-file function plugins call with a file path.
    core::Status openFileForPlugins(const std::string& path);

    // View settings, as the View menu changes them.
    void setViewMode(const std::string& mode);
    void toggleShowHeader();
    void setPageWidth(std::int64_t width);
    void toggleDarkMode();
    void applyTheme();
    void showAbout();

    // Plugins menu, Settings dialog and installation.
    // Rebuilds the Plugins and Help menus from the plugins found now and sets the menu bar.
    void rebuildPluginsMenu();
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
    // Notices to show in the About dialog from now on (the SoundFont's licence, for example).
    void setThirdPartyNotices(std::vector<ThirdPartyNotice> notices);

    // Transport and tempo, as the toolbar buttons and the staves trigger them.
    void play();
    void continuePlayback();
    void stopPressed();
    // Space: whichever of Continue, Play and Stop the toolbar offers; nothing when none is.
    void togglePlayback();
    void setStartPosition(std::int64_t measure, std::int64_t beat);
    void adjustTempo(std::int64_t step);
    void applyTempoFromEntry(const std::string& text);
    void resetTempo();

    // Page composition; `refresh` puts the result into the page container.
    QWidget* buildSinglePageView();
    QWidget* buildMultiPageView();
    std::vector<QWidget*> buildHeaderWidgets();
    std::array<QWidget*, 2> buildTrackWidgets(std::size_t index, const song::Track& track);
    view::TabStaff* makeTabStaff(std::span<const song::MeasureData> measures, std::int64_t offset,
                                 const std::vector<std::string>& tuning);

    // State, for the program's wiring and for tests.
    MainWindow* window() const { return window_.get(); }
    QStackedWidget* pageContainer() const { return pageContainer_; }
    QWidget* pageArea() const { return grayBg_; }
    const song::SongPtr& currentSong() const { return currentSong_; }
    const std::string& currentFileURI() const { return currentFileURI_; }
    const std::string& viewMode() const { return viewMode_; }
    bool showHeader() const { return showHeader_; }
    bool darkMode() const { return darkMode_; }
    std::int64_t pageWidth() const { return pageWidth_; }
    const std::vector<view::TabStaff*>& staffWidgets() const { return staffWidgets_; }
    playback::Position startPosition() const { return transport_.StartPosition(); }
    playback::TransportState transportState() const { return transport_.State(); }
    QPushButton* playButton() const { return playBtn_; }
    QPushButton* continueButton() const { return continueBtn_; }
    QPushButton* stopButton() const { return stopBtn_; }
    QPushButton* tempoDownButton() const { return tempoDownBtn_; }
    QPushButton* tempoUpButton() const { return tempoUpBtn_; }
    QPushButton* tempoResetButton() const { return tempoResetBtn_; }
    QLineEdit* tempoEntry() const { return tempoEntry_; }
    QMenu* fileMenu() const { return fileMenu_; }
    QMenu* viewMenu() const { return viewMenu_; }
    QMenu* pluginsMenu() const { return pluginsMenu_; }
    QMenu* helpMenu() const { return helpMenu_; }
    QAction* reopenLastAction() const { return miReopenLast_; }
    QAction* darkModeAction() const { return miDarkMode_; }
    QAction* playPauseAction() const { return spaceAction_; }

    // Takes ownership of the program's long-lived objects so that they live as long as the
    // viewer (NewTabViewer only).
    void adoptProgramObjects(std::unique_ptr<ProgramObjects> objects);

private:
    // Replaces the current song, for the UI and for other threads.
    void setCurrentSong(song::SongPtr song);
    // TransportView and TempoView, called by the transport on the UI thread.
    void ShowToolbar(const playback::ToolbarLook& look) override;
    void MarkStartBeat(playback::Position songPosition) override;
    void ShowPlayingBeat(playback::Position songPosition) override;
    void ShowTempoText(const std::string& text) override;
    void SetTempoControlsEnabled(bool enabled) override;

    // Loads a file whose URI text is `uri`; the URI becomes current only when the file loads.
    // Files above kSyncParseLimit are read on a worker while the window shows that it is busy;
    // the old song stays until the new one is ready.
    void loadDocument(QIODevice& stream, const std::string& uri);
    // Shows a read song (or says why it could not be read).
    void finishLoad(core::Result<song::Song> parsed, const std::string& uri);
    void setBusy(bool busy);
    void setupUI();
    void buildFileMenu();
    void buildViewMenu();
    QWidget* buildToolbar();
    void updateViewChecks();
    void updateWindowTitle();
    void storeLastFile(const std::string& uri);
    void scrollToStaffBeat(view::TabStaff* staff, int measure, int beat);
    QWidget* buildPage(const std::vector<QWidget*>& items);
    // Height a page of the multi-page view gets in the window as it is now sized.
    int pageHeight() const;

    // Declared first so that it is destroyed last.
    std::unique_ptr<ProgramObjects> owned_;

    QApplication& app_;
    Preferences& prefs_;
    Dialogs& dialogs_;
    core::EventBus& bus_;
    playback::Playback& playback_;
    plugin::Manager* plugins_;
    core::RunOnUiThread runOnUi_;
    SongParser parse_;
    std::vector<ThirdPartyNotice> notices_;
    // Work queued to the UI thread checks this before touching the viewer, so that work still
    // queued when the viewer goes away is dropped.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
    // The worker reading a large score; joined before the next one starts and at destruction.
    std::thread loader_;
    // Counts loads on the UI thread, so that a slow read finishing after a newer open is dropped.
    std::uint64_t loadGeneration_ = 0;
    bool busy_ = false;

public:
    // Scores up to this size are read at once; they take milliseconds.
    static constexpr qsizetype kSyncParseLimit = 256 * 1024;

private:
    std::unique_ptr<MainWindow> window_;
    QStackedWidget* pageContainer_ = nullptr;
    QWidget* grayBg_ = nullptr;
    QWidget* toolbar_ = nullptr;
    // The scroll area of the current page view, to follow the playing beat.
    QScrollArea* pageScroll_ = nullptr;

    song::SongPtr currentSong_;
    // Guards publishedSong_: the current song as other threads (the playback worker asking for
    // the song summary) see it. The UI thread sets it together with currentSong_.
    mutable std::mutex publishedSongMu_;
    song::SongPtr publishedSong_;
    // Guards songInfo_ and songInfoFor_: the summary of the published song, rebuilt only when
    // the song or its effective tempo changes, so the default voice and plugins share one copy.
    mutable std::mutex songInfoMu_;
    mutable core::SongInfoPtr songInfo_;
    mutable song::SongPtr songInfoFor_;
    std::string currentFileURI_;
    std::string viewMode_;
    bool showHeader_ = true;
    bool darkMode_ = false;
    std::int64_t pageWidth_ = 800;

    QPushButton* playBtn_ = nullptr;
    QPushButton* continueBtn_ = nullptr;
    QPushButton* stopBtn_ = nullptr;
    QPushButton* tempoDownBtn_ = nullptr;
    QPushButton* tempoUpBtn_ = nullptr;
    QPushButton* tempoResetBtn_ = nullptr;
    QLineEdit* tempoEntry_ = nullptr;

    QMenu* fileMenu_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QMenu* pluginsMenu_ = nullptr;
    QMenu* helpMenu_ = nullptr;
    QAction* miReopenLast_ = nullptr;
    QAction* miDarkMode_ = nullptr;
    QAction* miSinglePage_ = nullptr;
    QAction* miMultipage_ = nullptr;
    QAction* miShowHeader_ = nullptr;
    std::array<QAction*, 3> miPageWidths_{};
    QAction* spaceAction_ = nullptr;

    std::vector<view::TabStaff*> staffWidgets_;

    playback::Transport transport_;
    playback::TempoControl tempo_;
};

// Registers the application metadata with Qt. Call before creating the application object.
void registerAppMetadata();

// Creates the Qt application and every long-lived object of the program, and the fully wired
// TabViewer that owns them, its window built but not yet shown.
std::unique_ptr<TabViewer> NewTabViewer(int& argc, char** argv);

} // namespace corvanta::app
