#pragma once

#include "app/dialogs.h"
#include "app/preferences.h"
#include "core/ui_thread.h"

#include <QPointer>
#include <QProgressBar>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

class QMainWindow;
class QMenu;
class QAction;

namespace corvanta::audio {
class AudioPlayer;
struct BandSoundResult;
} // namespace corvanta::audio

namespace corvanta::app {

// Which SoundFont the band plays with: the one loaded at start (the `sound_font` preference,
// else the system's General MIDI SoundFont) and Playback > Choose SoundFont… / Use Default
// SoundFont. A SoundFont loads on a thread of its own, with a progress bar in the status bar;
// the sound heard so far plays on until the new SoundFont is in place, and stays when the file
// cannot be used. Without an engine (tests of other parts) the entries do nothing.
class SoundFontMenu
{
public:
    struct Parts
    {
        QMainWindow* window;
        Preferences& prefs;
        Dialogs& dialogs;
        // Null when the program runs without sound.
        audio::AudioPlayer* engine;
        core::RunOnUiThread runOnUi;
    };

    explicit SoundFontMenu(Parts parts);
    // Waits for a load in progress.
    ~SoundFontMenu();
    SoundFontMenu(const SoundFontMenu&) = delete;
    SoundFontMenu& operator=(const SoundFontMenu&) = delete;

    // Adds the two entries, after a separator, at the end of `menu`.
    void addTo(QMenu* menu);

    // The start-up load: `preferred` (the preference), else the system's General MIDI SoundFont;
    // the built-in piano stays when neither loads.
    void loadAtStart(const std::string& preferred);
    // Choose SoundFont…: asks for an SF2/SF3 file and loads it; the preference keeps it once it
    // has loaded.
    void choose();
    // Use Default SoundFont: forgets the preference and goes back to the system's General MIDI
    // SoundFont, else the built-in piano.
    void useDefault();

    // True from the start of a load until its outcome has been shown.
    bool loading() const { return worker_.joinable(); }
    // The status bar's progress bar (hidden when no load runs).
    QProgressBar* progressBar() const { return bar_; }
    QAction* chooseAction() const { return choose_; }
    QAction* defaultAction() const { return default_; }

private:
    enum class Kind { Start, Chosen, Default };
    void start(Kind kind, std::string path);
    // On the UI thread, once the worker has ended.
    void finished(Kind kind, const std::string& path, const audio::BandSoundResult& result);
    void showProgress(int percent);

    Parts parts_;
    QPointer<QProgressBar> bar_;
    QAction* choose_ = nullptr;
    QAction* default_ = nullptr;
    std::thread worker_;
    // The last percent handed to the UI thread, so that it is told once per percent.
    std::shared_ptr<std::atomic<int>> told_ = std::make_shared<std::atomic<int>>(-1);
    // Work queued from the worker checks this first and is dropped once the menu is gone.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

} // namespace corvanta::app
