// A headless TabViewer with an in-memory store, recorded dialogs, a scripted clock and score
// files written to a temporary folder.
#pragma once

#include "app/dialogs.h"
#include "app/preferences.h"
#include "app/settings.h"
#include "app/tab_viewer.h"
#include "app/ui_thread_qt.h"
#include "audio/audio_player.h"
#include "core/clock.h"
#include "core/event_bus.h"
#include "playback/playback.h"
#include "plugin/manager.h"
#include "song/song.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace corvanta::app::testing {

// The one QApplication of the test program, made on first use. It is never destroyed: Qt's
// test helpers keep input devices in statics of their own that must not outlive it.
inline QApplication& qtApp()
{
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Records what the shell shows and answers the file dialog from a script.
class RecordingDialogs final : public Dialogs
{
public:
    void showError(const std::string& message) override { errors.push_back(message); }
    void showInformation(const std::string& title, const std::string& message) override
    {
        infos.push_back(title + " / " + message);
    }
    FileChoice chooseFileToOpen(const QStringList& extensions) override
    {
        offeredExtensions = extensions;
        if (answers.empty())
            return {};
        FileChoice c = answers.front();
        answers.pop_front();
        return c;
    }
    void showAbout(const std::vector<ThirdPartyNotice>& notices) override
    {
        aboutShown.push_back(notices);
    }
    FileChoice chooseZipFile() override { return next(zipAnswers); }
    FileChoice chooseFolder() override { return next(folderAnswers); }
    // Shows the content to `onConfirm`, which may change it (tick boxes) and answers; without
    // one the dialog is dismissed.
    bool confirm(const std::string& title, QWidget* content, const std::string& confirmText,
                 const std::string& dismissText) override
    {
        confirmed.push_back(title + " / " + confirmText + " / " + dismissText);
        std::unique_ptr<QWidget> owned(content);
        return onConfirm ? onConfirm(content) : false;
    }
    int chooseAction(const std::string& title, const std::string& label,
                     const std::vector<std::string>& choices,
                     const std::string& dismissText) override
    {
        std::string shown = title + " / " + label;
        for (const auto& c : choices)
            shown += " / " + c;
        actionsShown.push_back(shown + " / " + dismissText);
        if (actionAnswers.empty())
            return -1;
        const int a = actionAnswers.front();
        actionAnswers.pop_front();
        return a;
    }
    bool showFolder(const std::string& path) override
    {
        foldersShown.push_back(path);
        return folderOpens;
    }

    std::vector<std::string> errors;
    std::vector<std::string> infos;
    std::deque<FileChoice> answers;
    QStringList offeredExtensions;
    std::vector<std::vector<ThirdPartyNotice>> aboutShown;
    std::deque<FileChoice> zipAnswers;
    std::deque<FileChoice> folderAnswers;
    std::function<bool(QWidget*)> onConfirm;
    std::vector<std::string> confirmed;
    std::vector<std::string> actionsShown;
    std::deque<int> actionAnswers;
    std::vector<std::string> foldersShown;
    bool folderOpens = true;

private:
    static FileChoice next(std::deque<FileChoice>& answers)
    {
        if (answers.empty())
            return {};
        FileChoice c = answers.front();
        answers.pop_front();
        return c;
    }
};

// A clock the test controls. Held, a run waits in its first beat until it is stopped; released,
// every wait ends at once, so a run reaches the end of the song in microseconds.
class ScriptedClock final : public core::Clock
{
public:
    void release() { released_ = true; }

    std::chrono::nanoseconds Now() override { return std::chrono::nanoseconds(now_.load()); }

    bool WaitUntil(std::chrono::nanoseconds deadline, core::CancelHandle& cancel) override
    {
        while (!released_) {
            if (!cancel.WaitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(2)))
                return false;
        }
        if (cancel.Cancelled())
            return false;
        if (now_.load() < deadline.count())
            now_ = deadline.count();
        return true;
    }

private:
    std::atomic<bool> released_{false};
    std::atomic<std::int64_t> now_{0};
};

// One published event, as the bus delivered it.
struct Published
{
    std::string name;
    core::EventData data;
};

// A measure of four quarter-note beats with one note each.
inline song::MeasureData quarterMeasure(std::int64_t number)
{
    song::MeasureData m;
    m.Number = number;
    m.Numerator = 4;
    m.Denominator = 4;
    for (int b = 0; b < 4; ++b) {
        song::BeatData beat;
        beat.Duration = 960;
        song::NoteData note;
        note.String = 1;
        note.Fret = b;
        beat.Notes.push_back(note);
        m.Beats.push_back(beat);
    }
    return m;
}

inline song::Track namedTrack(std::string name, std::vector<std::string> tuning = {})
{
    song::Track t;
    t.Name = std::move(name);
    t.Tuning = std::move(tuning);
    return t;
}

inline song::Track guitarTrack(std::string name, std::size_t measures)
{
    song::Track t;
    t.Name = std::move(name);
    t.Tuning = {"E4", "B3", "G3", "D3", "A2", "E2"};
    t.TuningMIDI = song::standardTuningMIDI();
    for (std::size_t i = 0; i < measures; ++i)
        t.Measures.push_back(quarterMeasure(static_cast<std::int64_t>(i + 1)));
    return t;
}

inline song::Song makeSong(std::string title, std::int64_t tempo, std::vector<song::Track> tracks)
{
    song::Song s;
    s.Title = std::move(title);
    s.Artist = "Artist";
    s.Album = "Album";
    s.Tempo = tempo;
    s.TimeSignature = "4/4";
    s.KeySignature = "C major";
    s.Tracks = std::move(tracks);
    return s;
}

class ShellTest : public ::testing::Test
{
protected:
    ShellTest()
    {
        qtApp();
        recordEvents({"file.open", "file.close", "render", "playback.seek", "playback.start",
                      "playback.stop"});
    }

    ~ShellTest() override { viewer_.reset(); }

    // The viewer, built on first use from what the store holds then.
    TabViewer& viewer()
    {
        if (!viewer_) {
            TabViewerParts parts{qtApp(),
                                 prefs,
                                 dialogs,
                                 bus,
                                 playback,
                                 &plugins,
                                 qtRunOnUiThread(&qtApp()),
                                 [this](std::span<const std::uint8_t> b) { return parse(b); },
                                 {},
                                 sound.get()};
            viewer_ = std::make_unique<TabViewer>(std::move(parts), LoadSettings(prefs));
        }
        return *viewer_;
    }

    // Writes a score file whose bytes name `song`; the fake reader turns them back into it.
    QString writeScore(const std::string& fileName, song::Song song, std::size_t size = 0)
    {
        std::string key = "score:" + fileName;
        if (key.size() < size)
            key.resize(size, ' ');
        songs_[key] = std::move(song);
        return writeFile(fileName, key);
    }

    // A file the reader rejects.
    QString writeBadScore(const std::string& fileName) { return writeFile(fileName, "garbage"); }

    QString writeFile(const std::string& fileName, const std::string& bytes)
    {
        const QString path = dir_.filePath(QString::fromStdString(fileName));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path;
    }

    // File > Open with the dialog answering `path`.
    void openViaDialog(const QString& path)
    {
        dialogs.answers.push_back({FileChoice::Outcome::Chosen, path, {}});
        viewer().documents().openFile();
    }

    std::vector<std::string> eventNames() const
    {
        std::lock_guard lock(eventsMu_);
        std::vector<std::string> names;
        for (const auto& e : events_)
            names.push_back(e.name);
        return names;
    }
    std::vector<Published> events(const std::string& name) const
    {
        std::lock_guard lock(eventsMu_);
        std::vector<Published> out;
        for (const auto& e : events_)
            if (e.name == name)
                out.push_back(e);
        return out;
    }
    void clearEvents()
    {
        std::lock_guard lock(eventsMu_);
        events_.clear();
    }

    // Runs the UI thread's queue until `done` holds or two seconds pass.
    static bool pumpUntil(const std::function<bool()>& done)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > 2000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }

    MemoryPreferences prefs;
    RecordingDialogs dialogs;
    // The audio engine the band's SoundFont goes into; tests that load one set it before the
    // viewer is built. It outlives the viewer.
    std::unique_ptr<audio::AudioPlayer> sound;
    core::EventBus bus;
    std::shared_ptr<ScriptedClock> clock = std::make_shared<ScriptedClock>();
    playback::Playback playback{bus, clock};
    // Plugins load from a folder of their own, with do-nothing host services.
    QTemporaryDir pluginRoot;
    plugin::Manager plugins{bus, nullptr, (pluginRoot.path() + "/plugins").toStdString()};

private:
    core::Result<song::Song> parse(std::span<const std::uint8_t> bytes) const
    {
        const std::string key(bytes.begin(), bytes.end());
        if (auto it = songs_.find(key); it != songs_.end())
            return it->second;
        return core::Error("unsupported GP format (only GP3, GP4, GP5 supported)");
    }

    void recordEvents(std::initializer_list<const char*> names)
    {
        for (const char* n : names) {
            bus.On(n, [this, name = std::string(n)](const core::EventData& d) {
                std::lock_guard lock(eventsMu_);
                events_.push_back({name, d});
            });
        }
    }

    QTemporaryDir dir_;
    std::map<std::string, song::Song> songs_;
    // Guards events_: the playback worker publishes too.
    mutable std::mutex eventsMu_;
    std::vector<Published> events_;
    std::unique_ptr<TabViewer> viewer_;
};

} // namespace corvanta::app::testing
