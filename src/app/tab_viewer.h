#pragma once

#include "app/main_window.h"
#include "core/event_bus.h"
#include "song/song.h"

#include <QApplication>
#include <QStackedWidget>

#include <cstdint>
#include <memory>
#include <string>

namespace corvanta::app {

// The application object: owns the main window, the current song and the view state, and
// creates and connects every other long-lived object.
class TabViewer
{
public:
    TabViewer(const TabViewer&) = delete;
    TabViewer& operator=(const TabViewer&) = delete;
    ~TabViewer();

    // Shows the main window and runs the event loop until the application quits; returns the
    // event loop's exit code.
    int Run();

    // The close sequence: stop playback, shut plugins down, quit.
    void closeSequence();

    MainWindow* window() const { return window_.get(); }
    core::EventBus& bus() { return *bus_; }

private:
    friend std::unique_ptr<TabViewer> NewTabViewer(int& argc, char** argv);
    TabViewer() = default;

    std::unique_ptr<QApplication> app_;
    std::unique_ptr<MainWindow> window_;
    QStackedWidget* pageContainer_ = nullptr; // owned by the window
    std::unique_ptr<core::EventBus> bus_;

    song::SongPtr currentSong_;
    std::string currentFileURI_;
    std::int64_t startMeasure_ = -1;
    std::int64_t startBeat_ = -1;
};

// Registers the application metadata with Qt. Call before creating the application object.
void registerAppMetadata();

// Creates the Qt application and the fully wired TabViewer, window built but not yet shown.
std::unique_ptr<TabViewer> NewTabViewer(int& argc, char** argv);

} // namespace corvanta::app
