#pragma once

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class QMenu;
class QWidget;

namespace corvanta::playback {
class Playback;
}
namespace corvanta::core {
class Preferences;
}

namespace corvanta::app {

class Documents;

// File > Export Audio…: renders the open song, at the tempo and with the tracks the toolbar and
// the track toggles set, to a WAV file chosen by the user, on a worker thread, with a progress
// dialog that can cancel it.
class AudioExport
{
public:
    struct Parts
    {
        QWidget* window;
        Documents& documents;
        playback::Playback& playback;
        // Holds the SoundFont setting (empty for the system's General MIDI one), read at each
        // export so that a SoundFont chosen since start-up is the one heard.
        core::Preferences& prefs;
    };

    explicit AudioExport(Parts parts);
    // Waits for a running export to notice its cancellation.
    ~AudioExport();
    AudioExport(const AudioExport&) = delete;
    AudioExport& operator=(const AudioExport&) = delete;

    // Adds "Export Audio…" to the File menu, before its last separator (the one above Quit).
    void addTo(QMenu* fileMenu);
    // Asks for the file and starts the export; does nothing without a song or while one runs.
    void exportSong();

private:
    void finish();

    Parts parts_;
    std::thread worker_;
    // Shared with the worker: the share done, a cancel request, and its outcome.
    std::atomic<double> done_{0.0};
    std::atomic<bool> cancel_{false};
    std::atomic<bool> finished_{false};
    std::string outcome_; // written by the worker before `finished_`, read after it
    std::unique_ptr<QProgressDialog> progress_;
    std::unique_ptr<QTimer> poll_;
};

} // namespace corvanta::app
