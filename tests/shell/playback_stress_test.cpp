#include "playback/payloads.h"
#include "playback/playback.h"
#include "playback/song_builder.h"
#include "playback/ui_queue.h"
#include "shell/transport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace corvanta;
using namespace corvanta::playback;
using namespace corvanta::shell;
using namespace corvanta::playback::testing;

namespace {

struct NullView final : TransportView
{
    void ShowToolbar(const ToolbarLook&) override {}
    void MarkStartBeat(Position) override {}
    void ShowPlayingBeat(Position) override {}
};

// Spins (without sleeping, so the thread stays busy) until `beats` moved or a moment passed.
void letItPlayBriefly(const std::atomic<int>& beats)
{
    const int before = beats.load();
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(300);
    while (beats.load() == before && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
}

} // namespace

// Start, stop, continue and restart on the real clock, again and again, with handlers on the
// worker that read the sequencer's state and change the bus's subscriptions. Run under
// ThreadSanitizer; in any build every registered run must end with exactly one stop event.
TEST(PlaybackStress, ThousandCyclesOfStartStopContinueAndRestart)
{
    core::EventBus bus;
    Playback playback(bus);
    UiQueue ui;
    NullView view;
    Transport transport(playback, bus);
    transport.SetView(&view);
    transport.Subscribe(ui.runner());
    transport.FileOpened();

    std::atomic<int> starts{0}, stops{0}, completed{0}, beats{0}, notes{0}, positions{0};
    bus.On(std::string(kPlaybackStartEvent), [&](const core::EventData&) { ++starts; });
    bus.On(std::string(kPlaybackStopEvent), [&](const core::EventData& d) {
        if (d && d->at("completed").isBool()) {
            ++stops;
            completed += d->at("completed").asBool() ? 1 : 0;
        }
    });
    bus.On(std::string(kBeatEvent), [&](const core::EventData&) {
        ++beats;
        if (playback.StoppedAt().measure >= -1 && playback.EffectiveBPM(nullptr) > 0)
            ++positions;
    });
    bus.On(std::string(kNoteEvent), [&](const core::EventData&) {
        ++notes;
        const auto id = bus.On("stress.churn", [](const core::EventData&) {});
        bus.Off("stress.churn", id);
    });

    // 1.5 ms per beat, 6 ms per run: long enough to be stopped mid-run, short enough to end.
    const auto song = oneTrackSong({quarters(4, 4, 4)}, 40000);
    for (int cycle = 0; cycle < 1000; ++cycle) {
        transport.Play(song);
        letItPlayBriefly(beats);
        transport.StopPressed();
        ui.drain();
        if (transport.State() == TransportState::Stopped)
            transport.Continue(song);
        else
            transport.Play(song);
        letItPlayBriefly(beats);
        transport.Play(song); // restart over a running playback
        if (cycle % 10 == 0)
            playback.WaitForWorkers(); // now and then let a run reach its end
        else
            transport.StopPressed();
        ui.drain();
    }
    playback.Stop();
    playback.WaitForWorkers();
    ui.drain();

    EXPECT_FALSE(playback.Running());
    EXPECT_EQ(starts.load(), 3000);
    EXPECT_EQ(stops.load(), starts.load());
    // Every tenth cycle's last run plays to its end; the others are mostly stopped mid-run.
    EXPECT_GE(completed.load(), 100);
    EXPECT_GT(stops.load() - completed.load(), 0);
    EXPECT_GT(beats.load(), 0);
    EXPECT_EQ(positions.load(), beats.load());
    EXPECT_GE(notes.load(), beats.load());
}
