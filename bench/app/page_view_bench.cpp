// From the bytes of a score to its page view built and laid out, offscreen.
#include "app/tab_viewer.h"
#include "app/ui_thread_qt.h"
#include "song/gp_file.h"
#include "song/gp_writer.h"
#include "view/tab_staff.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>

#include <cstdlib>

namespace {

using namespace corvanta;

// Builds one QApplication for the whole process on the first call and returns it on every later
// call. Because setenv is called with overwrite 0, a QT_QPA_PLATFORM already set in the
// environment takes precedence over offscreen.
QApplication& benchApp()
{
    // These are static because QApplication keeps references to argc and argv for its whole
    // lifetime, so they must outlive this call.
    static int argc = 1;
    static char name[] = "app_bench";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(argc, argv);
    return app;
}

// A dialog stub that never blocks: every choice comes back empty or refused, and the last error
// message is kept so the benchmark can tell that a load failed.
class CountingDialogs final : public app::Dialogs
{
public:
    void showError(const std::string& message) override { lastError = message; }
    void showInformation(const std::string&, const std::string&) override {}
    app::FileChoice chooseFileToOpen(const QStringList&) override { return {}; }
    void showAbout(const std::vector<app::ThirdPartyNotice>&) override {}
    app::FileChoice chooseZipFile() override { return {}; }
    app::FileChoice chooseFolder() override { return {}; }
    bool confirm(const std::string&, QWidget* content, const std::string&,
                 const std::string&) override
    {
        // confirm is handed the content widget and nothing displays it, so it is deleted here.
        delete content;
        return false;
    }
    int chooseAction(const std::string&, const std::string&, const std::vector<std::string>&,
                     const std::string&) override
    {
        // -1 stands for no action chosen.
        return -1;
    }
    bool showFolder(const std::string&) override { return false; }

    std::string lastError;
};

// A GP5 file of `measures` 4/4 measures and `tracks` six-string tracks, eight eighth notes a
// measure on every track.
std::vector<std::uint8_t> scoreBytes(int measures, int tracks)
{
    // The writer is fed in file order: every measure header, then every track, then each measure's
    // body, track by track.
    song::testing::GpWriter w(song::testing::GpVersion::GP5);
    w.songBlock(song::testing::SongBlock().title("Bench").measures(measures).tracks(tracks));
    for (int m = 0; m < measures; ++m)
        w.plainHeader();
    for (int t = 0; t < tracks; ++t)
        w.track("Track " + std::to_string(t + 1), 6);
    for (int m = 0; m < measures; ++m) {
        for (int t = 0; t < tracks; ++t) {
            w.measureStart().voice(8);
            for (int b = 0; b < 8; ++b)
                w.noteBeat(1 + (b + t) % 6, (m + b) % 13, 1);
            w.secondVoice();
        }
    }
    return w.bytes();
}

void openAndLayOut(benchmark::State& state, const char* viewMode)
{
    QApplication& qapp = benchApp();
    // The checks after the loop expect 4 tracks of 300 measures, so they must change together with
    // these arguments.
    const std::vector<std::uint8_t> bytes = scoreBytes(300, 4);
    const QByteArray data(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<qsizetype>(bytes.size()));

    app::MemoryPreferences prefs;
    prefs.SetString("view_mode", viewMode);
    CountingDialogs dialogs;
    core::EventBus bus;
    playback::Playback playback(bus);
    app::TabViewerParts parts{qapp,
                              prefs,
                              dialogs,
                              bus,
                              playback,
                              nullptr,
                              app::qtRunOnUiThread(&qapp),
                              [](std::span<const std::uint8_t> b) { return song::parseGPFile(b); },
                              {}};
    // The window is shown and its pending events handled before the timed loop, so the iterations
    // measure loading and layout rather than the first show.
    app::TabViewer tv(std::move(parts), app::LoadSettings(prefs));
    tv.window()->show();
    QCoreApplication::processEvents();

    for (auto _ : state) {
        // A new buffer in each iteration starts reading at the beginning of the same bytes.
        QBuffer buffer;
        buffer.setData(data);
        tv.documents().loadAndDisplayTab(buffer);
        // Layout requests, then the old view's deferred deletion, as the event loop would.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Errors reach only the dialog stub, so a non-empty message means some iteration failed to
    // load, and the run is skipped rather than reported as a success.
    if (!dialogs.lastError.empty()) {
        state.SkipWithError(dialogs.lastError.c_str());
        return;
    }
    // Checks the final document: 4 tracks of 300 measures, and a last staff widget of at least 400
    // by 182 pixels, which shows that layout actually ran.
    const auto& staves = tv.pages().staffWidgets();
    if (staves.empty() || tv.documents().currentSong()->Tracks.size() != 4 ||
        tv.documents().currentSong()->Tracks[0].Measures.size() != 300 ||
        staves.back()->width() < 400 || staves.back()->height() < 182) {
        state.SkipWithError("the page view was not built and laid out");
        return;
    }
    // The staff count and the score's size are recorded so the two view modes can be compared.
    state.counters["staves"] = static_cast<double>(staves.size());
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_SinglePageView300x4(benchmark::State& state)
{
    // The string is stored as the view_mode preference before the viewer is built.
    openAndLayOut(state, "Single Page");
}
BENCHMARK(BM_SinglePageView300x4)->Unit(benchmark::kMillisecond);

void BM_MultiPageView300x4(benchmark::State& state)
{
    openAndLayOut(state, "Multipage");
}
BENCHMARK(BM_MultiPageView300x4)->Unit(benchmark::kMillisecond);

} // namespace
