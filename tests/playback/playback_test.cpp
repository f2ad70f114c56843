#include "playback/playback.h"

#include "playback/event_log.h"
#include "playback/fake_clock.h"
#include "playback/payloads.h"
#include "playback/playback_rig.h"
#include "playback/song_builder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace corvanta;
using namespace corvanta::playback;
using namespace corvanta::playback::testing;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

TEST(Playback, TickLengthIsTheTruncatedNanosecondsPerTick)
{
    EXPECT_EQ(tickNanoseconds(120), 520833);
    EXPECT_EQ(960 * tickNanoseconds(120), 499999680);
    EXPECT_EQ(tickNanoseconds(60), 1041666);
    EXPECT_EQ(tickNanoseconds(300), 208333);
}

// Beats, metronome pulses and the end of the run in time, one measure signature per case.
TEST(Playback, BeatsAndPulsesFollowTheMetronomeGrid)
{
    struct Case
    {
        const char* name;
        std::vector<song::MeasureData> measures;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"4/4 quarters",
         {quarters(4, 4, 4)},
         "b1.1@0 p1.1@0 b1.2@960 p1.2@960 b1.3@1920 p1.3@1920 b1.4@2880 p1.4@2880 stop1@3840"},
        {"6/8 dotted quarters",
         {measure(6, 8, {beat(1440), beat(1440)})},
         "b1.1@0 p1.1@0 p1.2@480 p1.3@960 b1.2@1440 p1.4@1440 p1.5@1920 p1.6@2400 stop1@2880"},
        {"3/4 uneven beats",
         {measure(3, 4, {beat(640), beat(640), beat(1600)})},
         "b1.1@0 p1.1@0 b1.2@640 p1.2@960 b1.3@1280 p1.3@1920 stop1@2880"},
        {"half-note beats in 4/4",
         {measure(4, 4, {beat(1920), beat(1920)})},
         "b1.1@0 p1.1@0 p1.2@960 b1.2@1920 p1.3@1920 p1.4@2880 stop1@3840"},
        {"half-note pulses in 2/2",
         {quarters(2, 2, 4)},
         "b1.1@0 p1.1@0 b1.2@960 b1.3@1920 p1.2@1920 b1.4@2880 stop1@3840"},
        {"overlong measure",
         {measure(2, 4, {beat(1920), beat(1920)}), quarters(1, 4, 1)},
         "b1.1@0 p1.1@0 p1.2@960 b1.2@1920 b2.1@3840 p2.1@3840 stop1@4800"},
        {"zero time signature counts as 4/4",
         {measure(0, 0, {beat(1920), beat(0)})},
         "b1.1@0 p1.1@0 p1.2@960 b1.2@1920 p1.3@1920 stop1@2880"},
        {"denominator past 3840 has no pulses",
         {measure(4, 4096, {beat(960), beat(480)})},
         "b1.1@0 b1.2@960 stop1@1440"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.playAll(oneTrackSong(c.measures));
        EXPECT_EQ(rig.trace(), c.expected);
    }
}

// Durations and metres no reader lets through still play to the end: times saturate instead of
// wrapping, so virtual time never runs backwards and the run completes.
TEST(Playback, HugeDurationsAndNumeratorsPlayToTheEndWithoutWrapping)
{
    constexpr std::int64_t kHuge = INT64_MAX / 2;
    Rig rig;
    rig.playAll(
        oneTrackSong({measure(INT64_MAX, 4, {beat(960), beat(960)}),
                      measure(4, 4, {beat(kHuge), beat(kHuge), beat(100'000'000'000'000'000)}),
                      measure(4, 4, {beat(960)})}));
    const auto& entries = rig.log.entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().name, kPlaybackStopEvent);
    EXPECT_TRUE(entries.back().data->at("completed").asBool());
    std::size_t beats = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        beats += entries[i].name == kBeatEvent;
        if (i > 0) {
            EXPECT_GE(entries[i].at, entries[i - 1].at) << "event " << i << " " << entries[i].name;
        }
    }
    EXPECT_EQ(beats, 6u);
    // The first measure's two quarters pulse at 0 and 960 ticks, whatever its numerator.
    EXPECT_EQ(rig.trace().substr(0, 31), "b1.1@0 p1.1@0 b1.2@960 p1.2@960");
}

TEST(Playback, TickArithmeticSaturates)
{
    EXPECT_EQ(ticksToNanoseconds(960, 520833), 499999680);
    EXPECT_EQ(ticksToNanoseconds(INT64_MAX / 2, 520833), INT64_MAX);
    EXPECT_EQ(ticksToNanoseconds(-(INT64_MAX / 2), 520833), INT64_MIN);
    EXPECT_EQ(saturatingAdd(INT64_MAX, 1), INT64_MAX);
    EXPECT_EQ(saturatingAdd(INT64_MIN, -1), INT64_MIN);
    EXPECT_EQ(saturatingMul(INT64_MAX, 960), INT64_MAX);
    EXPECT_EQ(saturatingMul(3, 4), 12);
}

TEST(Playback, StartPositionsAreClampedIntoTheSong)
{
    std::vector<song::MeasureData> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.push_back(quarters(4, 4, 4));
    const auto song = oneTrackSong(twelve);
    struct Case
    {
        std::int64_t measure, beat;
        std::int64_t firstMeasure, firstBeat, beatNumber;
    };
    for (const Case& c : std::vector<Case>{{0, 10, 1, 4, 4},
                                           {99, 0, 12, 1, 45},
                                           {99, 99, 12, 4, 48},
                                           {-3, -7, 1, 1, 1},
                                           {2, 1, 3, 2, 10}}) {
        SCOPED_TRACE(std::to_string(c.measure) + "," + std::to_string(c.beat));
        Rig rig;
        rig.playAll(song, c.measure, c.beat);
        const auto start = rig.log.named(kPlaybackStartEvent);
        ASSERT_EQ(start.size(), 1u);
        // The start event reports the position as asked, before clamping.
        EXPECT_EQ(intField(start[0].data, "start_measure"), c.measure + 1);
        EXPECT_EQ(intField(start[0].data, "start_beat"), c.beat + 1);
        const auto beats = rig.log.named(kBeatInMeasureEvent);
        ASSERT_FALSE(beats.empty());
        EXPECT_EQ(intField(beats[0].data, "measure"), c.firstMeasure);
        EXPECT_EQ(intField(beats[0].data, "beat_in_measure"), c.firstBeat);
        const auto counters = rig.log.named(kBeatEvent);
        EXPECT_EQ(intField(counters[0].data, "beat_number"), c.beatNumber);
        EXPECT_EQ(intField(counters.back().data, "beat_number"), 48);
        EXPECT_EQ(intField(counters[0].data, "total_beats"), 48);
    }
}

TEST(Playback, StartInMidMeasureKeepsThePulseGridOfTheMeasure)
{
    Rig rig;
    // Starting on the 640-tick beat of a 3/4 measure: the grid stays anchored at the bar line.
    rig.playAll(oneTrackSong({measure(3, 4, {beat(640), beat(640), beat(1600)})}), 0, 1);
    EXPECT_EQ(rig.trace(), "b1.2@0 p1.2@320 b1.3@640 p1.3@1280 stop1@2240");
}

TEST(Playback, StartMeasureWithoutBeatsBeginsAtTheNextMeasure)
{
    Rig rig;
    rig.playAll(oneTrackSong({quarters(4, 4, 2), measure(4, 4, {}), quarters(4, 4, 3)}), 1, 2);
    const auto counters = rig.log.named(kBeatEvent);
    ASSERT_EQ(counters.size(), 3u);
    EXPECT_EQ(intField(counters[0].data, "beat_number"), 3);
    EXPECT_EQ(intField(counters[0].data, "total_beats"), 5);
    EXPECT_EQ(rig.trace(), "b3.1@0 p3.1@0 b3.2@960 p3.2@960 b3.3@1920 p3.3@1920 stop1@2880");
}

// The fault this guards against: other tracks matched to the first by beat index, so that
// their notes sounded on the first track's beats and beats past its count were never heard.
TEST(Playback, EventsOfOneBeatComeInOrderWithNotesOfEveryTrackAtTheirOwnTime)
{
    // Track 1 has more beats than track 0 (its third sounds with track 0's second beat, both at
    // tick 1920); track 2 lacks the second measure.
    const auto song = makeSong({
        track({measure(4, 4, {beat(1920, {3, 5}), beat(1920, {7})}), quarters(4, 4, 1)}),
        track({measure(4, 4, {beat(960, {1}), beat(960, {}), beat(960, {9})}), quarters(4, 4, 1)}),
        track({measure(4, 4, {beat(3840, {2})})}),
    });
    Rig rig;
    rig.playAll(song);
    std::vector<std::string> got;
    for (const auto& e : rig.log.entries()) {
        std::string s = e.name;
        if (e.name == kNoteEvent)
            s += " t" + std::to_string(intField(e.data, "track")) + " m" +
                 std::to_string(intField(e.data, "measure")) + " b" +
                 std::to_string(intField(e.data, "beat")) + " s" +
                 std::to_string(intField(e.data, "string")) + " f" +
                 std::to_string(intField(e.data, "fret")) + " d" +
                 std::to_string(intField(e.data, "duration"));
        got.push_back(s);
    }
    const std::vector<std::string> expected = {
        "playback.start",
        "beat",
        "beat.in_measure",
        "note t0 m1 b1 s1 f3 d1920",
        "note t0 m1 b1 s2 f5 d1920",
        "note t1 m1 b1 s1 f1 d960",
        "note t2 m1 b1 s1 f2 d3840",
        "beat.metronome_pulse",
        "beat.metronome_pulse",
        "beat",
        "beat.in_measure",
        "note t0 m1 b2 s1 f7 d1920",
        "note t1 m1 b3 s1 f9 d960",
        "beat.metronome_pulse",
        "beat.metronome_pulse",
        "beat",
        "beat.in_measure",
        "note t0 m2 b1 s1 f0 d960",
        "note t1 m2 b1 s1 f0 d960",
        "beat.metronome_pulse",
        "playback.stop",
    };
    EXPECT_EQ(got, expected);
}

TEST(Playback, BeatTickCountsStoredZeroDurationsAsQuarters)
{
    Rig rig;
    rig.playAll(oneTrackSong({measure(4, 4, {beat(0), beat(-5), beat(480)})}));
    const auto beats = rig.log.named(kBeatInMeasureEvent);
    ASSERT_EQ(beats.size(), 3u);
    EXPECT_EQ(intField(beats[0].data, "duration"), 0);
    EXPECT_EQ(intField(beats[1].data, "duration"), -5);
    EXPECT_EQ(intField(beats[1].data, "beat_tick"), 960);
    EXPECT_EQ(intField(beats[2].data, "beat_tick"), 1920);
}

TEST(Playback, RunThatEndsByItselfReportsCompletedAndClearsTheStoppedPosition)
{
    Rig rig;
    rig.playAll(oneTrackSong({quarters(4, 4, 2)}));
    const auto stops = rig.log.named(kPlaybackStopEvent);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_TRUE(stops[0].data->at("completed").asBool());
    EXPECT_EQ(rig.playback.StoppedAt(), Position{});
    EXPECT_FALSE(rig.playback.Running());
    // A stop after the end has nothing to stop.
    rig.playback.Stop();
    EXPECT_EQ(rig.log.named(kPlaybackStopEvent).size(), 1u);
}

TEST(Playback, StopDuringABeatRemembersThatBeatAndReplaysItFromItsStart)
{
    Rig rig;
    const auto song = oneTrackSong({quarters(4, 4, 4), quarters(4, 4, 4)});
    // Waits: the first beat's, then the second beat's, which is held open.
    rig.clock->HoldAtWait(2);
    rig.playback.StartFrom(song, 0, 0);
    ASSERT_TRUE(rig.clock->AwaitHeld());
    rig.playback.Stop();
    rig.playback.WaitForWorkers();

    EXPECT_EQ(rig.trace(), "b1.1@0 p1.1@0 b1.2@960 p1.2@960 stop0@960");
    EXPECT_EQ(rig.playback.StoppedAt(), (Position{0, 1}));
    EXPECT_FALSE(rig.playback.Running());
    rig.playback.Stop(); // nothing plays: no second event
    EXPECT_EQ(rig.log.named(kPlaybackStopEvent).size(), 1u);

    rig.log.clear();
    const Position at = rig.playback.StoppedAt();
    rig.playback.StartFrom(song, at.measure, at.beat);
    EXPECT_EQ(rig.playback.StoppedAt(), Position{}); // a start forgets the stopped position
    rig.playback.WaitForWorkers();
    const auto beats = rig.log.named(kBeatInMeasureEvent);
    ASSERT_EQ(beats.size(), 7u);
    EXPECT_EQ(intField(beats[0].data, "measure"), 1);
    EXPECT_EQ(intField(beats[0].data, "beat_in_measure"), 2);
}

TEST(Playback, RestartStopsTheRunningPlaybackFirst)
{
    Rig rig;
    const auto song = oneTrackSong({quarters(4, 4, 4)});
    rig.clock->HoldAtWait(1);
    rig.playback.StartFrom(song, 0, 0);
    ASSERT_TRUE(rig.clock->AwaitHeld());
    rig.playback.StartFrom(song, 0, 3);
    rig.playback.WaitForWorkers();
    std::vector<std::string> order;
    for (const auto& e : rig.log.entries())
        if (e.name == kPlaybackStartEvent || e.name == kPlaybackStopEvent)
            order.push_back(e.name + (e.name == kPlaybackStopEvent
                                          ? (e.data->at("completed").asBool() ? "(1)" : "(0)")
                                          : ""));
    EXPECT_EQ(order, (std::vector<std::string>{"playback.start", "playback.stop(0)",
                                               "playback.start", "playback.stop(1)"}));
}

// A first track without beats plays nothing and stays registered until stopped; the position
// recorded by that stop is the last beat any earlier run started.
TEST(Playback, EmptyFirstTrackStaysRegisteredAndStopKeepsTheLastStartedBeat)
{
    Rig rig;
    const auto empty = makeSong({track({}), track({quarters(4, 4, 2)})});
    rig.playAll(empty);
    EXPECT_TRUE(rig.playback.Running());
    ASSERT_EQ(rig.log.entries().size(), 1u);
    EXPECT_EQ(rig.log.entries()[0].name, kPlaybackStartEvent);
    rig.playback.Stop();
    EXPECT_EQ(rig.playback.StoppedAt(), (Position{0, 0}));
    const auto stops = rig.log.named(kPlaybackStopEvent);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_FALSE(stops[0].data->at("completed").asBool());

    rig.playAll(oneTrackSong({quarters(4, 4, 1), quarters(4, 4, 3)}));
    rig.playAll(empty);
    rig.playback.Stop();
    EXPECT_EQ(rig.playback.StoppedAt(), (Position{1, 2}));

    Rig noTracks;
    noTracks.playAll(makeSong({}));
    EXPECT_EQ(noTracks.log.entries().size(), 1u);
    EXPECT_TRUE(noTracks.playback.Running());
}

// The fault this guards against: waits measured from the end of the handlers, so every
// millisecond spent in a handler lengthened the song.
TEST(Playback, SlowHandlersDoNotStretchTheSong)
{
    Rig rig;
    // 2 ms per beat in the handlers; one beat takes longer than a whole beat (600 ms > 500 ms).
    rig.bus.On(std::string(kBeatEvent), [&](const core::EventData& d) {
        rig.clock->Advance(intField(d, "beat_number") == 2 ? milliseconds(600) : milliseconds(2));
    });
    rig.playAll(oneTrackSong({quarters(4, 4, 4), quarters(4, 4, 4)}));
    std::vector<std::int64_t> beatMs;
    for (const auto& e : rig.log.named(kBeatEvent))
        beatMs.push_back(std::chrono::duration_cast<milliseconds>(e.at - kOrigin).count());
    // Beat 3 comes late (at once after beat 2's handlers), beat 4 is back on time; none is
    // skipped.
    EXPECT_EQ(beatMs, (std::vector<std::int64_t>{0, 499, 1099, 1499, 1999, 2499, 2999, 3499}));
    const auto stop = rig.log.named(kPlaybackStopEvent);
    ASSERT_EQ(stop.size(), 1u);
    EXPECT_EQ((stop[0].at - kOrigin).count(), 8 * 960 * tickNanoseconds(120));
}

TEST(Playback, RunStartsAtTheOverrideOrTheSongTempo)
{
    struct Case
    {
        std::int64_t songTempo, custom, expected;
    };
    for (const Case& c :
         std::vector<Case>{{90, 0, 90}, {0, 0, 120}, {-4, 0, 120}, {90, 200, 200}}) {
        SCOPED_TRACE(std::to_string(c.songTempo) + "/" + std::to_string(c.custom));
        Rig rig;
        rig.playback.SetCustomBPM(c.custom);
        const auto song = oneTrackSong({quarters(4, 4, 2)}, c.songTempo);
        EXPECT_EQ(rig.playback.EffectiveBPM(song.get()), c.expected);
        rig.playAll(song);
        const auto start = rig.log.named(kPlaybackStartEvent);
        EXPECT_EQ(start[0].data->at("song").asMap().at("tempo").asInt(), c.expected);
        const auto beats = rig.log.named(kBeatEvent);
        EXPECT_EQ(beats[1].at - beats[0].at, nanoseconds(960 * tickNanoseconds(c.expected)));
    }

    // A change during a run is heard at once (see TempoSetWhilePlayingIsHeardFromTheNextBeat)
    // and stays for the next start.
    Rig rig;
    const auto song = oneTrackSong({quarters(4, 4, 3)}, 120);
    rig.clock->AfterWait([&](int n) {
        if (n == 1)
            rig.playback.SetCustomBPM(60);
    });
    rig.playAll(song);
    EXPECT_EQ(rig.playback.EffectiveBPM(song.get()), 60);
    rig.log.clear();
    rig.playAll(song);
    const auto beats = rig.log.named(kBeatEvent);
    EXPECT_EQ(beats[1].at - beats[0].at, nanoseconds(960 * tickNanoseconds(60)));
    EXPECT_EQ(Playback(rig.bus).EffectiveBPM(nullptr), 120);
}

// A worker that gets past its last wait just as a newer run is started must leave that run
// alone: no end-of-song event, no unregistering, no change to its positions.
TEST(Playback, StaleWorkerLeavesTheNewerRunAlone)
{
    Rig rig;
    const auto first = oneTrackSong({quarters(4, 4, 1)});
    // The newer run plays nothing and so stays registered until stopped.
    const auto second = makeSong({track({})});
    // Wait 1 is the first run's only wait; the restart lands the moment it ends, before the
    // first worker reaches the end of its walk.
    rig.clock->AfterWait([&](int n) {
        if (n == 1)
            rig.playback.StartFrom(second, 0, 0);
    });
    rig.playback.StartFrom(first, 0, 0);
    rig.playback.WaitForWorkers();

    EXPECT_TRUE(rig.playback.Running());
    EXPECT_EQ(rig.playback.StoppedAt(), Position{});
    rig.playback.Stop();
    EXPECT_EQ(rig.playback.StoppedAt(), (Position{0, 0}));
    std::vector<bool> completed;
    for (const auto& e : rig.log.named(kPlaybackStopEvent))
        completed.push_back(e.data->at("completed").asBool());
    EXPECT_EQ(completed, (std::vector<bool>{false, false}));
}

// The one test on the real clock: waits last at least their scheduled time, and a stop wakes a
// long wait instead of sitting it out.
TEST(Playback, RealClockKeepsTimeAndStopsPromptly)
{
    core::EventBus bus;
    SteadyClock steady;
    EventLog log(bus, steady);
    Playback playback(bus);
    const auto fast = oneTrackSong({quarters(4, 4, 4)}, 960); // 62.5 ms per beat
    const auto began = std::chrono::steady_clock::now();
    playback.StartFrom(fast, 0, 0);
    playback.WaitForWorkers();
    const auto beats = log.named(kBeatEvent);
    ASSERT_EQ(beats.size(), 4u);
    const nanoseconds beatLength(960 * tickNanoseconds(960));
    // Beat i is due i beat lengths after the run began; never before. (Measured from before
    // StartFrom, since the run's own start may itself come a little late.)
    for (std::size_t i = 1; i < beats.size(); ++i)
        EXPECT_GE(beats[i].at - began.time_since_epoch(),
                  static_cast<std::int64_t>(i) * beatLength);
    EXPECT_GE(std::chrono::steady_clock::now() - began, 4 * beatLength);
    const auto stops = log.named(kPlaybackStopEvent);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_TRUE(stops[0].data->at("completed").asBool());

    // A whole note at 20 BPM lasts 12 s; Stop must end the run long before that.
    const auto slow = oneTrackSong({measure(4, 4, {beat(3840)})}, 20);
    const auto stopBegan = std::chrono::steady_clock::now();
    playback.StartFrom(slow, 0, 0);
    playback.Stop();
    playback.WaitForWorkers();
    EXPECT_LT(std::chrono::steady_clock::now() - stopBegan, std::chrono::seconds(6));
}

// Every note carries what sounding it needs: its moment on the run's clock (so a voice can place
// it exactly, however late the worker woke), its track's instrument, its drum, and whether its
// track is muted. A muted track's notes are still published, so the score still follows.
TEST(Playback, NotesCarryTheirDueTimeInstrumentAndMute)
{
    auto base = *makeSong({
        track({measure(4, 4, {beat(960, {3}), beat(960, {5}), beat(1920, {7})})}),
        track({measure(4, 4, {beat(1920, {36}), beat(1920, {38})})}),
    });
    base.Tracks[0].Instrument = {33, 0, false, 90, 30};
    base.Tracks[1].Instrument = {0, 0, true, 110, 64};
    for (auto& b : base.Tracks[1].Measures[0].Beats)
        for (auto& n : b.Notes)
            n.Drum = n.Fret;
    const song::SongPtr song = std::make_shared<const song::Song>(base);
    Rig rig;
    rig.playback.Mix().SetMuted(1, true);
    rig.playAll(song);
    struct Seen
    {
        std::int64_t track, fret, dueTicks, program, drum;
        bool percussion, muted;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> got;
    const std::int64_t tick = tickNanoseconds(120);
    for (const auto& e : rig.log.entries()) {
        if (e.name != kNoteEvent)
            continue;
        const std::int64_t due = intField(e.data, "due_ns");
        // Due exactly when the fake clock published it.
        EXPECT_EQ(due, e.at.count());
        got.push_back({intField(e.data, "track"), intField(e.data, "fret"),
                       (due - kOrigin.count()) / tick, intField(e.data, "program"),
                       intField(e.data, "drum"), e.data->at("percussion").asBool(),
                       e.data->at("muted").asBool()});
        EXPECT_EQ(intField(e.data, "volume"), intField(e.data, "track") == 0 ? 90 : 110);
    }
    const std::vector<Seen> expected = {
        {0, 3, 0, 33, -1, false, false},   {1, 36, 0, 0, 36, true, true},
        {0, 5, 960, 33, -1, false, false}, {0, 7, 1920, 33, -1, false, false},
        {1, 38, 1920, 0, 38, true, true},
    };
    EXPECT_EQ(got, expected);
}
