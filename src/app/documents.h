#pragma once

#include "app/dialogs.h"
#include "app/preferences.h"
#include "core/error.h"
#include "core/event_bus.h"
#include "core/song_info.h"
#include "core/ui_thread.h"
#include "playback/playback.h"
#include "shell/recent_files.h"
#include "song/song.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>

class QAction;
class QIODevice;
class QMenu;
class QWidget;

namespace corvanta::app {

class MainWindow;

// Reads a score file from its bytes.
using SongParser = std::function<core::Result<song::Song>(std::span<const std::uint8_t>)>;

// What the rest of the window does when the document changes; all run on the UI thread.
struct DocumentHooks
{
    // A new song is current: rebuild the page view.
    std::function<void()> shown;
    // The song is on screen and `tempo` is its effective tempo (the file's override or its own).
    std::function<void(std::int64_t tempo)> opened;
    // The current song is about to go: stop playing it.
    std::function<void()> closing;
};

// The open document: the File menu's actions, reading scores (large ones on a worker), the
// current song and its URI, the last-file preference and the song summary other threads ask for.
class Documents
{
public:
    struct Parts
    {
        Preferences& prefs;
        Dialogs& dialogs;
        core::EventBus& bus;
        playback::Playback& playback;
        MainWindow& window;
        core::RunOnUiThread runOnUi;
        SongParser parse;
        DocumentHooks hooks;
    };

    explicit Documents(Parts parts);
    Documents(const Documents&) = delete;
    Documents& operator=(const Documents&) = delete;
    // Waits for a score still being read; its result is dropped.
    ~Documents();

    // Builds the File menu, owned by `parent`; Quit calls `quit`.
    QMenu* buildMenu(QWidget* parent, std::function<void()> quit);

    void openFile();
    // Opens a local file as File > Open does once a file is chosen (also used for drops).
    void openChosenFile(const QString& path);
    // Reads the stream as the current file again.
    void loadAndDisplayTab(QIODevice& stream);
    void reopenLastFile();
    // Opens an entry of File > Open Recent; one that is gone is taken off the list with a message.
    void openRecent(const std::string& path);
    void closeFile();
    // The current song's summary, null when none is open. Safe to call from any thread.
    core::SongInfoPtr currentSongInfo() const;
    // The open-file function plugins call with a file path.
    core::Status openFileForPlugins(const std::string& path);

    // UI thread only.
    const song::SongPtr& currentSong() const { return currentSong_; }
    const std::string& currentFileURI() const { return currentFileURI_; }
    QMenu* menu() const { return menu_; }
    QAction* reopenLastAction() const { return miReopenLast_; }
    QMenu* recentMenu() const { return recentMenu_; }
    const shell::RecentFiles& recentFiles() const { return recent_; }

    // Scores up to this size are read at once; they take milliseconds.
    static constexpr qsizetype kSyncParseLimit = 256 * 1024;

private:
    // Loads a file whose URI text is `uri`; the URI becomes current only when the file loads.
    // Files above kSyncParseLimit are read on a worker while the window shows that it is busy;
    // the old song stays until the new one is ready.
    void loadDocument(QIODevice& stream, const std::string& uri);
    // Shows a read song (or says why it could not be read).
    void finishLoad(core::Result<song::Song> parsed, const std::string& uri);
    void setBusy(bool busy);
    // Replaces the current song, for the UI and for other threads.
    void setCurrentSong(song::SongPtr song);
    void updateWindowTitle();
    void rebuildRecentMenu();

    Preferences& prefs_;
    Dialogs& dialogs_;
    core::EventBus& bus_;
    playback::Playback& playback_;
    MainWindow& window_;
    core::RunOnUiThread runOnUi_;
    SongParser parse_;
    DocumentHooks hooks_;

    // Work queued to the UI thread checks this first, so that work still queued when the
    // documents go away is dropped.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
    // The worker reading a large score; joined before the next one starts and at destruction.
    std::thread loader_;
    // Counts loads on the UI thread, so that a slow read finishing after a newer open is dropped.
    std::uint64_t loadGeneration_ = 0;
    bool busy_ = false;

    song::SongPtr currentSong_;
    std::string currentFileURI_;
    // Guards publishedSong_: the current song as other threads (the playback worker asking for
    // the song summary) see it. The UI thread sets it together with currentSong_.
    mutable std::mutex publishedSongMu_;
    song::SongPtr publishedSong_;
    // Guards songInfo_ and songInfoFor_: the summary of the published song, rebuilt only when
    // the song or its effective tempo changes, so the default voice and plugins share one copy.
    mutable std::mutex songInfoMu_;
    mutable core::SongInfoPtr songInfo_;
    mutable song::SongPtr songInfoFor_;

    QMenu* menu_ = nullptr;
    QAction* miReopenLast_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    shell::RecentFiles recent_;
};

} // namespace corvanta::app
