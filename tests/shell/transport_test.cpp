/*
 * Tests the Transport state machine that moves the toolbar between NoSong, Ready, Playing,
 * PlayingAfterContinue and Stopped. It uses a FakeView that records what it is told to show, a
 * Playback paced by a FakeClock, and an EventLog that captures bus events. The rig subscribes the
 * transport through a UiQueue, so bus events raised on the worker reach the view only when the
 * queue is drained. Tests pause the worker with HoldAtWait and AwaitHeld, act on the transport
 * while it is held, then call settle so the worker finishes and the queue is flushed. Measure and
 * beat numbers on the bus are 1-based, and Positions are 0-based.
 */
#include "shell/transport.h"

#include "playback/event_log.h"
#include "playback/fake_clock.h"
#include "playback/song_builder.h"
#include "playback/ui_queue.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace corvanta;
using namespace corvanta::playback;
using namespace corvanta::shell;
using namespace corvanta::playback::testing;

namespace {

// Records what the transport shows.
struct FakeView final : TransportView
{
    // Only the latest look is kept, so tests compare it against toolbarLook of the state they
    // expect.
    ToolbarLook look;
    Position startMark;
    Position playing;
    // Counts every ShowToolbar call, including repeats of the same look.
    int toolbarUpdates = 0;

    void ShowToolbar(const ToolbarLook& l) override
    {
        look = l;
        ++toolbarUpdates;
    }
    void MarkStartBeat(Position p) override { startMark = p; }
    void ShowPlayingBeat(Position p) override { playing = p; }
};

// Members are built in declaration order, so the bus and clock exist before Playback, EventLog and
// Transport take references to them; reordering them would hand those objects unconstructed
// members.
struct TransportRig
{
    core::EventBus bus;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    UiQueue ui;
    FakeView view;
    Playback playback{bus, clock};
    // Captures every event emitted on the bus, which lastStart and the stop-event checks read
    // back.
    EventLog log{bus, *clock};
    Transport transport{playback, bus};
    song::SongPtr song;

    TransportRig()
    {
        // Six identical measures, so a held wait always falls inside the song and an unheld Play
        // runs to the end.
        std::vector<song::MeasureData> measures;
        for (int i = 0; i < 6; ++i)
            measures.push_back(quarters(4, 4, 4));
        song = oneTrackSong(measures);
        transport.SetView(&view);
        // Handlers run through the UI queue, so the view changes from worker events only after
        // ui.drain().
        transport.Subscribe(ui.runner());
        // Takes the transport from NoSong to Ready, which the first check of
        // PlayStartsAtTheClickedBeatOrAtTheBeginning relies on.
        transport.FileOpened();
    }
    // Joins the worker before the members it uses are destroyed.
    ~TransportRig() { playback.WaitForWorkers(); }

    // Lets the worker finish and the UI thread catch up with the queued work.
    void settle()
    {
        playback.WaitForWorkers();
        ui.drain();
    }

    // Plays until the n-th wait and presses Stop there.
    void stopAtWait(int n, bool viaContinue = false)
    {
        // The hold is relative to waits already counted, so a second call in the same rig still
        // stops n waits further on.
        clock->HoldAtWait(clock->Waits() + n);
        viaContinue ? transport.Continue(song) : transport.Play(song);
        // A failed assertion here returns from this helper only, and the caller goes on.
        ASSERT_TRUE(clock->AwaitHeld());
        transport.StopPressed();
        settle();
    }

    Position lastStart() const
    {
        // With no start event yet, the default Position is returned.
        const auto starts = log.named(kPlaybackStartEvent);
        if (starts.empty())
            return {};
        // The event carries 1-based numbers, and subtracting 1 gives the 0-based Position the
        // transport and the view use.
        return Position{intField(starts.back().data, "start_measure") - 1,
                        intField(starts.back().data, "start_beat") - 1};
    }
};

} // namespace

TEST(Transport, ToolbarLookOfEachState)
{
    struct Case
    {
        TransportState state;
        ToolbarLook look;
    };
    const std::vector<Case> cases = {
        {TransportState::NoSong, {true, false, false, false, "Stop", "mediaStop", false}},
        {TransportState::Ready, {true, true, false, true, "Stop", "mediaStop", true}},
        {TransportState::Playing, {true, false, false, true, "Stop", "mediaStop", true}},
        {TransportState::PlayingAfterContinue,
         {false, false, false, true, "Stop", "mediaStop", true}},
        {TransportState::Stopped, {false, false, true, true, "Reset", "mediaReplay", true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        // toolbarLook depends on the state alone, so no rig is needed here.
        EXPECT_EQ(toolbarLook(c.state), c.look);
    }
}

TEST(Transport, SpaceStandsForTheEnabledToolbarAction)
{
    struct Case
    {
        TransportState state;
        TransportAction action;
    };
    for (const Case& c : std::vector<Case>{
             {TransportState::NoSong, TransportAction::None},
             {TransportState::Ready, TransportAction::Play},
             {TransportState::Playing, TransportAction::Stop},
             {TransportState::PlayingAfterContinue, TransportAction::Stop},
             {TransportState::Stopped, TransportAction::Continue},
         }) {
        SCOPED_TRACE(static_cast<int>(c.state));
        EXPECT_EQ(spaceAction(c.state), c.action);
        // The key never does what a disabled or hidden button could not.
        const ToolbarLook look = toolbarLook(c.state);
        if (c.action == TransportAction::Play) {
            EXPECT_TRUE(look.playShown && look.playEnabled);
        }
        if (c.action == TransportAction::Continue) {
            EXPECT_TRUE(look.continueShown);
        }
        if (c.action == TransportAction::Stop) {
            EXPECT_TRUE(look.stopEnabled && look.stopText == "Stop");
        }
    }

    TransportRig rig;
    // Holding at the second wait stops in the second beat, so Continue must start at Position{0,
    // 1}.
    rig.clock->HoldAtWait(2);
    rig.transport.SpacePressed(rig.song); // Play
    ASSERT_TRUE(rig.clock->AwaitHeld());
    rig.transport.SpacePressed(rig.song); // Stop
    rig.settle();
    EXPECT_EQ(rig.transport.State(), TransportState::Stopped);
    rig.transport.SpacePressed(rig.song); // Continue from the stopped beat
    // The state changes as soon as Continue is called, before the worker reports anything.
    EXPECT_EQ(rig.transport.State(), TransportState::PlayingAfterContinue);
    EXPECT_EQ(rig.lastStart(), (Position{0, 1}));
    // Lets the continued playback end before the rig joins the worker.
    rig.settle();
}

TEST(Transport, PlayStartsAtTheClickedBeatOrAtTheBeginning)
{
    TransportRig rig;
    EXPECT_EQ(rig.view.look, toolbarLook(TransportState::Ready));
    rig.transport.Play(rig.song);
    EXPECT_EQ(rig.transport.State(), TransportState::Playing);
    EXPECT_EQ(rig.view.look, toolbarLook(TransportState::Playing));
    // No start was set, so playback begins at the first beat of the first measure.
    EXPECT_EQ(rig.lastStart(), (Position{0, 0}));
    rig.settle();
    // Without a hold the song plays to its end, which returns the state to Ready and clears the
    // playing highlight.
    EXPECT_EQ(rig.transport.State(), TransportState::Ready);
    EXPECT_EQ(rig.view.playing, Position{});

    // The 0-based (4, 2) goes out on the bus as measure 5, beat 3.
    rig.transport.SetStartPosition(4, 2); // third beat of the fifth measure
    const auto seeks = rig.log.named(kPlaybackSeekEvent);
    ASSERT_EQ(seeks.size(), 1u);
    EXPECT_EQ(*seeks[0].data, (core::EventMap{{"measure", 5}, {"beat", 3}}));
    EXPECT_EQ(rig.view.startMark, (Position{4, 2}));
    rig.transport.Play(rig.song);
    EXPECT_EQ(rig.lastStart(), (Position{4, 2}));
    EXPECT_EQ(rig.view.startMark, Position{}); // Play forgets the start position
    rig.settle();
}

TEST(Transport, StopInTheMiddleThenContinueResumesThere)
{
    TransportRig rig;
    // The third wait falls in beat index 2 of the first measure, which becomes both the start mark
    // and where Continue resumes.
    rig.stopAtWait(3); // in the third beat
    EXPECT_EQ(rig.transport.State(), TransportState::Stopped);
    EXPECT_EQ(rig.view.look, toolbarLook(TransportState::Stopped));
    EXPECT_EQ(rig.view.look.stopText, "Reset");
    EXPECT_EQ(rig.transport.StartPosition(), (Position{0, 2}));
    EXPECT_EQ(rig.view.startMark, (Position{0, 2}));
    EXPECT_EQ(rig.view.playing, (Position{0, 2})); // the highlight stays on the stopped beat

    rig.transport.Continue(rig.song);
    EXPECT_EQ(rig.lastStart(), (Position{0, 2}));
    EXPECT_EQ(rig.transport.State(), TransportState::PlayingAfterContinue);
    EXPECT_EQ(rig.view.look.stopText, "Stop");
    EXPECT_FALSE(rig.view.look.continueShown);
    EXPECT_FALSE(rig.view.look.playShown);
    // Nothing holds the clock, so this plays to the end of the song.
    rig.settle();
    // Played to the end after Continue: Play is back, shown and enabled.
    EXPECT_EQ(rig.transport.State(), TransportState::Ready);
    EXPECT_TRUE(rig.view.look.playShown && rig.view.look.playEnabled);
    EXPECT_EQ(rig.view.playing, Position{});
}

TEST(Transport, ResetInTheStoppedStateForgetsThePosition)
{
    TransportRig rig;
    rig.stopAtWait(6);
    ASSERT_EQ(rig.transport.State(), TransportState::Stopped);
    // In Stopped the Stop button reads "Reset"; pressing it clears the start mark, the highlight
    // and Playback's stopped position.
    rig.transport.StopPressed(); // reads "Reset"
    EXPECT_EQ(rig.transport.State(), TransportState::Ready);
    EXPECT_EQ(rig.view.look, toolbarLook(TransportState::Ready));
    EXPECT_EQ(rig.view.startMark, Position{});
    EXPECT_EQ(rig.view.playing, Position{});
    EXPECT_EQ(rig.playback.StoppedAt(), Position{});
    // The single stop event is the one from the first press; Reset emits none of its own.
    EXPECT_EQ(rig.log.named(kPlaybackStopEvent).size(), 1u); // Reset stops nothing
    rig.transport.Play(rig.song);
    EXPECT_EQ(rig.lastStart(), (Position{0, 0}));
    rig.settle();
}

TEST(Transport, ClickInTheStoppedStateMovesWhereContinueResumes)
{
    TransportRig rig;
    rig.stopAtWait(2);
    // A click while Stopped keeps the Stopped state but moves where Continue resumes, from beat
    // index 1 of measure 0 to (3, 1).
    rig.transport.SetStartPosition(3, 1);
    EXPECT_EQ(rig.transport.State(), TransportState::Stopped);
    rig.transport.Continue(rig.song);
    EXPECT_EQ(rig.lastStart(), (Position{3, 1}));
    rig.settle();
}

// Opening a file while a song plays stops the old song, so that it neither goes on sounding over
// the new one nor leaves its position behind for Continue to start the new song from.
TEST(Transport, OpeningAFileDuringPlaybackStopsItAndForgetsWhereItStopped)
{
    TransportRig rig;
    rig.clock->HoldAtWait(6);
    rig.transport.Play(rig.song);
    ASSERT_TRUE(rig.clock->AwaitHeld());
    // Drains the queued beat events so the highlight is set before FileOpened has to clear it.
    rig.ui.drain();
    ASSERT_TRUE(rig.view.playing.valid());

    rig.transport.FileOpened();
    // FileOpened stops the worker itself, before any queued stop event is drained.
    EXPECT_FALSE(rig.playback.Running());
    EXPECT_EQ(rig.playback.StoppedAt(), Position{});
    EXPECT_EQ(rig.transport.State(), TransportState::Ready);
    EXPECT_EQ(rig.view.look, toolbarLook(TransportState::Ready));
    EXPECT_EQ(rig.view.playing, Position{});
    EXPECT_EQ(rig.view.startMark, Position{});
    rig.settle();
    EXPECT_EQ(rig.transport.State(), TransportState::Ready);

    rig.transport.Play(rig.song);
    EXPECT_EQ(rig.lastStart(), (Position{0, 0}));
    rig.settle();
    // One stop event per playback: the interrupted one reads completed false, and the one played
    // to the end reads true.
    std::vector<bool> completed;
    for (const auto& e : rig.log.named(kPlaybackStopEvent))
        completed.push_back(readCompleted(e.data));
    EXPECT_EQ(completed, (std::vector<bool>{false, true}));
    EXPECT_EQ(rig.transport.State(), TransportState::Ready);
}

TEST(Transport, ClosingTheFileStopsPlaybackAndIgnoresALateEndOfSong)
{
    TransportRig rig;
    rig.clock->HoldAtWait(1);
    rig.transport.Play(rig.song);
    ASSERT_TRUE(rig.clock->AwaitHeld());
    // FileClosed stops the held playback and goes straight to NoSong without waiting for the
    // worker.
    rig.transport.FileClosed();
    EXPECT_FALSE(rig.playback.Running());
    EXPECT_EQ(rig.transport.State(), TransportState::NoSong);
    EXPECT_EQ(rig.view.look, toolbarLook(TransportState::NoSong));
    EXPECT_EQ(rig.view.startMark, Position{});
    rig.settle();

    // A song that ends on the worker while its event still waits for the UI thread, and the
    // file closed before the UI thread gets to it.
    rig.transport.FileOpened();
    rig.transport.Play(rig.song);
    // The song ends on the worker, and its stop event now waits in the UI queue.
    rig.playback.WaitForWorkers();
    rig.transport.FileClosed();
    // The late stop event is drained after the close and must not bring back Ready.
    rig.ui.drain();
    EXPECT_EQ(rig.transport.State(), TransportState::NoSong);
    EXPECT_EQ(rig.view.look, toolbarLook(TransportState::NoSong));

    rig.transport.Play(nullptr); // no song: nothing happens
    // Two starts, one from each earlier Play; the null song added none.
    EXPECT_EQ(rig.log.named(kPlaybackStartEvent).size(), 2u);
}

TEST(Transport, PlayingHighlightFollowsBeatEventsWithPositivePositions)
{
    TransportRig rig;
    rig.bus.Emit(kBeatInMeasureEvent,
                 core::makeEventData({{"measure", 3}, {"beat_in_measure", 2}}));
    // Measure 3, beat_in_measure 2 becomes Position{2, 1}.
    EXPECT_EQ(rig.view.playing, (Position{2, 1}));
    rig.bus.Emit(kBeatInMeasureEvent,
                 core::makeEventData({{"measure", 0}, {"beat_in_measure", 2}}));
    // A measure of 0 reads as no position, so the highlight stays where it was.
    EXPECT_EQ(rig.view.playing, (Position{2, 1}));
}

TEST(Transport, PayloadReadersTreatMissingOrWrongKindsAsFalseOrZero)
{
    using core::EventMap;
    using core::makeEventData;
    EXPECT_FALSE(readCompleted(nullptr));
    EXPECT_FALSE(readCompleted(makeEventData({})));
    // Only a boolean true counts, so an integer 1 reads as false.
    EXPECT_FALSE(readCompleted(makeEventData({{"completed", 1}})));
    EXPECT_FALSE(readCompleted(makeEventData({{"completed", false}})));
    EXPECT_TRUE(readCompleted(makeEventData({{"completed", true}})));

    struct Case
    {
        core::EventData data;
        std::optional<Position> expected;
    };
    // Both fields must be present, integral and at least 1; each is then reduced by one, so (1, 1)
    // gives (0, 0).
    const std::vector<Case> cases = {
        {makeEventData({{"measure", 5}, {"beat_in_measure", 3}}), Position{4, 2}},
        {makeEventData({{"measure", 1}, {"beat_in_measure", 1}}), Position{0, 0}},
        {makeEventData({{"measure", 0}, {"beat_in_measure", 3}}), std::nullopt},
        {makeEventData({{"measure", 5}, {"beat_in_measure", -1}}), std::nullopt},
        {makeEventData({{"measure", 5}}), std::nullopt},
        {makeEventData({{"measure", 5.0}, {"beat_in_measure", 3}}), std::nullopt},
        {makeEventData({{"measure", "5"}, {"beat_in_measure", 3}}), std::nullopt},
        {nullptr, std::nullopt},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(readBeatPosition(cases[i].data), cases[i].expected);
    }
}

TEST(Transport, StopEventsBeforeTheToolbarExistsAreIgnored)
{
    // This transport has no view set, and its runner calls each function at once instead of
    // queueing it.
    core::EventBus bus;
    Playback playback(bus, std::make_shared<FakeClock>());
    Transport transport(playback, bus);
    transport.Subscribe([](std::function<void()> fn) { fn(); });
    transport.FileOpened();
    bus.Emit(kPlaybackStopEvent, core::makeEventData({{"completed", false}}));
    // The stop event neither crashes the transport for want of a view nor changes its state.
    EXPECT_EQ(transport.State(), TransportState::Ready);
}
