/*
 * Tests loop planning, the speed trainer and live practice playback. Pure logic (planLoop,
 * LoopRange::between, SpeedTrainer) is checked with tables of cases. Playback is checked through a
 * rig that plays a built song while its event bus and log record beats, count-in clicks and stops.
 * The clock's AfterWait hook changes loops and tempo mid-run. The helpers below build repeat marks
 * and road maps, stop endless loops after a known number of beats, and reduce the log to beat
 * labels or beat gaps.
 */
#include "playback/loop.h"
#include "playback/playback.h"
#include "playback/speed_trainer.h"
#include "playback/tempo_map.h"

#include "playback/event_log.h"
#include "playback/playback_rig.h"
#include "playback/song_builder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

using namespace corvanta;
using namespace corvanta::playback;
using namespace corvanta::playback::testing;
using std::chrono::nanoseconds;

namespace {

// Sets the repeat flags on a copy of `m` and returns it: `close` is how many times the repeat is
// played, with 0 leaving it unclosed, and `endings` is the alternative-ending mask, 0 by default.
song::MeasureData repeatMarks(song::MeasureData m, bool open, std::int64_t close,
                              std::int64_t endings = 0)
{
    m.RepeatOpen = open;
    m.RepeatClose = close;
    m.RepeatAlternative = endings;
    return m;
}

RoadMap roadOf(std::vector<std::int64_t> measures)
{
    RoadMap road;
    for (std::int64_t m : measures)
        road.steps.push_back({m, 1});
    return road;
}

// Stops the run from the worker when the `beats`+1-th beat begins, so that a loop that would
// play for ever ends after a known number of beats.
class StopAfterBeats
{
public:
    // The counter is compared with beats + 1, so the beat that triggers the stop is still logged.
    // For example, beats = 10 logs eleven beat labels.
    StopAfterBeats(Rig& rig, int beats) : rig_(rig)
    {
        id_ = rig.bus.On(kBeatInMeasureEvent, [this, beats](const core::EventData&) {
            if (++seen_ == beats + 1)
                rig_.playback.Stop();
        });
    }
    // The listener captures `this`, so it must be removed before the object goes away. Declaring
    // the object after the rig and before the run keeps the callback from outliving it.
    ~StopAfterBeats() { rig_.bus.Off(kBeatInMeasureEvent, id_); }

private:
    Rig& rig_;
    // Handle returned by On and needed by Off.
    std::int64_t id_ = 0;
    // Atomic because the listener increments it on the thread that plays the song.
    std::atomic<int> seen_{0};
};

// The 1-based measure and beat of every beat played, "m.b" separated by blanks.
std::string beatsPlayed(const Rig& rig)
{
    std::string out;
    // The logged fields are printed as they are. They are already 1-based: loop measure index 1
    // shows up as "2.x".
    for (const EventLog::Entry& e : rig.log.named(kBeatInMeasureEvent))
        out += (out.empty() ? "" : " ") + std::to_string(intField(e.data, "measure")) + "." +
               std::to_string(intField(e.data, "beat_in_measure"));
    return out;
}

// Nanoseconds between consecutive beats.
std::vector<std::int64_t> beatGaps(const Rig& rig)
{
    // Uses the plain beat event and its timestamps, so n beats give n - 1 gaps and fewer than two
    // beats give none.
    const auto beats = rig.log.named(kBeatEvent);
    std::vector<std::int64_t> gaps;
    for (std::size_t i = 1; i < beats.size(); ++i)
        gaps.push_back((beats[i].at - beats[i - 1].at).count());
    return gaps;
}

std::int64_t quarterNs(double bpm)
{
    // A quarter note is 960 ticks, the same unit the trace strings use: beats a quarter apart sit
    // 960 ticks apart.
    return 960 * tickNanosecondsAt(bpm);
}

} // namespace

TEST(Loop, PassageFollowsTheRoadMapInsideIt)
{
    struct Case
    {
        const char* name;
        RoadMap road;
        LoopRange range;
        std::optional<LoopSpan> expected;
    };
    // Range ends are {measure, beat}, and beat -1 means the measure's last beat. The expected span
    // counts road-map steps, not measures. For "repeat inside", measures 0..3 cover steps 0..5 of
    // the road 0,1,2,1,2,3. A measure missing from the road, or a negative one, gives no span.
    const std::vector<Case> cases = {
        {"plain measures", roadOf({0, 1, 2, 3}), {{1, 0}, {2, -1}}, LoopSpan{1, 0, 2, -1}},
        {"a repeat inside is played as written",
         roadOf({0, 1, 2, 1, 2, 3}),
         {{0, 0}, {3, -1}},
         LoopSpan{0, 0, 5, -1}},
        {"a passage within a repeat keeps both its passes",
         roadOf({0, 1, 2, 1, 2, 3}),
         {{1, 0}, {2, -1}},
         LoopSpan{1, 0, 4, -1}},
        {"first ending: the stretch leaves at the second ending",
         roadOf({0, 1, 2, 0, 1, 3}),
         {{0, 0}, {2, -1}},
         LoopSpan{0, 0, 2, -1}},
        {"both endings", roadOf({0, 1, 2, 0, 1, 3}), {{0, 0}, {3, -1}}, LoopSpan{0, 0, 5, -1}},
        {"a jump out before the last measure ends the passage where it leaves",
         roadOf({0, 1, 4, 5}),
         {{1, 0}, {3, -1}},
         LoopSpan{1, 0, 1, -1}},
        {"beats at both ends", roadOf({0, 1, 2}), {{1, 2}, {2, 1}}, LoopSpan{1, 2, 2, 1}},
        {"one measure, end beat before start beat plays the start beat",
         roadOf({0, 1}),
         {{1, 3}, {1, 1}},
         LoopSpan{1, 3, 1, 3}},
        {"a measure the road map never plays", roadOf({0, 2}), {{1, 0}, {2, -1}}, std::nullopt},
        {"no measure", roadOf({0, 1}), {{-1, -1}, {1, -1}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SCOPED_TRACE tags any failure below with the case name.
        EXPECT_EQ(planLoop(c.road, c.range), c.expected);
    }
}

TEST(Loop, PassageBetweenTwoClicksIsOrdered)
{
    // Whichever order the two clicks come in, the result starts at the earlier {measure, beat},
    // compared by measure first and then by beat.
    EXPECT_EQ(LoopRange::between({3, 1}, {1, 2}), (LoopRange{{1, 2}, {3, 1}}));
    EXPECT_EQ(LoopRange::between({2, 3}, {2, 0}), (LoopRange{{2, 0}, {2, 3}}));
    EXPECT_EQ(LoopRange::between({0, 0}, {4, 1}), (LoopRange{{0, 0}, {4, 1}}));
}

TEST(SpeedTrainer, StepsTowardTheTargetEveryNPasses)
{
    struct Case
    {
        const char* name;
        TrainerSettings settings;
        std::vector<std::int64_t> percents; // at the start, then after each pass
    };
    // Settings read as {start %, step %, passes per step, target %}. In the last case the expected
    // values show the start raised to kMinTrainerPercent and the step and pass count each raised
    // to 1, so every pass adds one percent.
    const std::vector<Case> cases = {
        {"60 to 100 by 10", {60, 10, 1, 100}, {60, 70, 80, 90, 100, 100}},
        {"every second pass", {60, 10, 2, 100}, {60, 60, 70, 70, 80}},
        {"last step stops at the target", {50, 20, 1, 85}, {50, 70, 85, 85}},
        {"target below the start slows down", {100, 15, 1, 80}, {100, 85, 80, 80}},
        {"start at the target holds", {100, 10, 1, 100}, {100, 100}},
        {"out-of-range settings are held to what can be played",
         {0, 0, 0, 1000},
         {kMinTrainerPercent, kMinTrainerPercent + 1, kMinTrainerPercent + 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpeedTrainer t(c.settings);
        // The first entry is the starting percent. Each later one is what PassCompleted returns,
        // so Passes must equal the number of those calls.
        std::vector<std::int64_t> got{t.Percent()};
        for (std::size_t i = 1; i < c.percents.size(); ++i)
            got.push_back(t.PassCompleted());
        EXPECT_EQ(got, c.percents);
        EXPECT_EQ(t.Passes(), static_cast<std::int64_t>(c.percents.size()) - 1);
    }
}

TEST(SpeedTrainer, AdjustingWhilePlayingKeepsTheRampUnlessTheStartChanges)
{
    SpeedTrainer t({60, 10, 1, 100});
    t.PassCompleted();
    t.PassCompleted();
    ASSERT_EQ(t.Percent(), 80);

    // Only the target drops, to 75, so the percent is clamped from 80 down to 75 and the two
    // passes so far are kept.
    t.Adjust({60, 5, 1, 75});
    EXPECT_EQ(t.Percent(), 75) << "held to the lower target";
    EXPECT_EQ(t.Passes(), 2);

    t.Adjust({60, 5, 1, 90});
    // The ramp continues from 75 with the new step of 5 and gives 80.
    EXPECT_EQ(t.PassCompleted(), 80) << "the new step from where the ramp was";

    // A changed start resets both the percent (to 50) and the pass count (to 0).
    t.Adjust({50, 5, 1, 90});
    EXPECT_EQ(t.Percent(), 50);
    EXPECT_EQ(t.Passes(), 0);
}

// The loop plays the passage over and over, without a gap at the turn, repeats inside it
// included; a start outside the passage starts at its first beat.
TEST(Loop, PlaybackPlaysThePassageOverAndOver)
{
    struct Case
    {
        const char* name;
        std::vector<song::MeasureData> measures;
        LoopRange range;
        Position start;
        int beats;
        const char* played;
    };
    // Each expected string holds beats + 1 labels because of StopAfterBeats. In the last case the
    // run begins at measure index 1, beat index 1 ("2.2") and then wraps to the passage's first
    // beat.
    const std::vector<Case> cases = {
        {"two measures",
         {quarters(2, 4, 2), quarters(2, 4, 2), quarters(2, 4, 2), quarters(2, 4, 2)},
         {{1, 0}, {2, -1}},
         {0, 0},
         10,
         "2.1 2.2 3.1 3.2 2.1 2.2 3.1 3.2 2.1 2.2 3.1"},
        {"repeat inside",
         {quarters(1, 4, 1), repeatMarks(quarters(1, 4, 1), true, 2), quarters(1, 4, 1),
          quarters(1, 4, 1)},
         {{0, 0}, {2, -1}},
         {0, 0},
         8,
         "1.1 2.1 2.1 3.1 1.1 2.1 2.1 3.1 1.1"},
        {"beats within a measure",
         {quarters(4, 4, 4), quarters(4, 4, 4)},
         {{1, 1}, {1, 2}},
         {0, 0},
         6,
         "2.2 2.3 2.2 2.3 2.2 2.3 2.2"},
        {"across a bar line by beats",
         {quarters(4, 4, 4), quarters(4, 4, 4)},
         {{0, 3}, {1, 0}},
         {0, 0},
         4,
         "1.4 2.1 1.4 2.1 1.4"},
        {"a start inside the passage starts there",
         {quarters(2, 4, 2), quarters(2, 4, 2), quarters(2, 4, 2)},
         {{0, 0}, {1, -1}},
         {1, 1},
         4,
         "2.2 1.1 1.2 2.1 2.2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.playback.SetLoop(c.range);
        StopAfterBeats stop(rig, c.beats);
        rig.playAll(oneTrackSong(c.measures), c.start.measure, c.start.beat);
        EXPECT_EQ(beatsPlayed(rig), c.played);
        // Quarter notes all through: every beat a quarter after the one before.
        for (std::int64_t gap : beatGaps(rig))
            EXPECT_EQ(gap, quarterNs(120));
        // The run ends through StopAfterBeats, not at the song's end, so the stop reports that it
        // did not complete.
        EXPECT_FALSE(rig.log.named(kPlaybackStopEvent).back().data->at("completed").asBool());
    }
}

// Set while playing, the loop is taken up at the next beat; cleared, the song plays on to its
// end from where it is.
TEST(Loop, SettingAndClearingWhilePlaying)
{
    const auto song =
        oneTrackSong({quarters(1, 4, 1), quarters(1, 4, 1), quarters(1, 4, 1), quarters(1, 4, 1)});
    {
        SCOPED_TRACE("set past the passage: back to it at once");
        Rig rig;
        // With one beat per measure, the second wait ends as measure 2 finishes. The loop set then
        // lies behind the position, so the next beat jumps back to "1.1".
        rig.clock->AfterWait([&](int n) {
            if (n == 2) // measure 3 is about to play
                rig.playback.SetLoop(LoopRange{{0, 0}, {0, -1}});
        });
        StopAfterBeats stop(rig, 4);
        rig.playAll(song);
        EXPECT_EQ(beatsPlayed(rig), "1.1 2.1 1.1 1.1 1.1");
    }
    {
        SCOPED_TRACE("cleared: plays on to the end");
        Rig rig;
        rig.playback.SetLoop(LoopRange{{0, 0}, {1, -1}});
        // The loop is cleared during the third beat (the second "1.1"). Play goes on from there
        // into measure 2, then 3 and 4, and the song reaches its end.
        rig.clock->AfterWait([&](int n) {
            if (n == 3)
                rig.playback.SetLoop(std::nullopt);
        });
        rig.playAll(song);
        EXPECT_EQ(beatsPlayed(rig), "1.1 2.1 1.1 2.1 3.1 4.1");
        EXPECT_TRUE(rig.log.named(kPlaybackStopEvent).back().data->at("completed").asBool());
    }
}

// A passage with no beat to play cannot go round for ever without a wait: the loop is left and
// the song plays on, count-in or not.
TEST(Loop, PassageWithoutBeatsIsLeft)
{
    for (bool countIn : {false, true}) {
        SCOPED_TRACE(countIn ? "count-in" : "no count-in");
        Rig rig;
        rig.playback.SetCountIn(countIn);
        rig.playback.SetLoop(LoopRange{{1, 0}, {1, -1}});
        // The middle measure has no beats. Since a start outside the passage goes to the passage
        // first, measure 1 is never heard, and the only beat is "3.1".
        rig.playAll(oneTrackSong({quarters(1, 4, 1), measure(1, 4, {}), quarters(1, 4, 1)}));
        EXPECT_EQ(beatsPlayed(rig), "3.1");
        EXPECT_TRUE(rig.log.named(kPlaybackStopEvent).back().data->at("completed").asBool());
    }
}

// One bar of the passage's own signature is counted in before the run and before each pass.
TEST(Loop, CountInClicksOneBarBeforeTheRunAndEachPass)
{
    struct Case
    {
        const char* name;
        std::vector<song::MeasureData> measures;
        std::optional<LoopRange> loop;
        int beats;
        const char* expected;
    };
    // In a trace, cN is a count-in click, b and p are beat entries, and stop1 or stop0 tells
    // whether the song completed. Positions follow @ in 960-per-quarter ticks. The count-in uses
    // the numerator: four quarter clicks for 4/4, six eighth clicks 480 apart for 6/8.
    const std::vector<Case> cases = {
        {"4/4, no loop",
         {quarters(4, 4, 2)},
         std::nullopt,
         99,
         "c1@0 c2@960 c3@1920 c4@2880 b1.1@3840 p1.1@3840 b1.2@4800 p1.2@4800 stop1@5760"},
        {"6/8 counts six eighths",
         {measure(6, 8, {beat(2880)})},
         std::nullopt,
         99,
         "c1@0 c2@480 c3@960 c4@1440 c5@1920 c6@2400 b1.1@2880 p1.1@2880 p1.2@3360 p1.3@3840 "
         "p1.4@4320 p1.5@4800 p1.6@5280 stop1@5760"},
        {"before each pass, in the passage's signature",
         {quarters(4, 4, 1), quarters(2, 4, 1)},
         LoopRange{{1, 0}, {1, -1}},
         1,
         "c1@0 c2@960 b2.1@1920 p2.1@1920 c1@2880 c2@3840 b2.1@4800 stop0@4800 p2.1@4800"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.playback.SetCountIn(true);
        rig.playback.SetLoop(c.loop);
        StopAfterBeats stop(rig, c.beats);
        rig.playAll(oneTrackSong(c.measures));
        EXPECT_EQ(rig.trace(), c.expected);
    }

    Rig rig;
    rig.playback.SetCountIn(true);
    rig.playAll(oneTrackSong({quarters(3, 4, 1)}));
    // A lone 3/4 measure gets three clicks, and the last click carries its position in the
    // count-in and the bar's signature.
    const auto clicks = rig.log.named(kCountInEvent);
    ASSERT_EQ(clicks.size(), 3u);
    const core::EventData& last = clicks.back().data;
    EXPECT_EQ(intField(last, "click"), 3);
    EXPECT_EQ(intField(last, "clicks"), 3);
    EXPECT_EQ(intField(last, "measure"), 1);
    EXPECT_EQ(intField(last, "numerator"), 3);
    EXPECT_EQ(intField(last, "denominator"), 4);
}

// The trainer's ramp is heard pass by pass: 60 % to 100 % of 120 in 10 % steps, every beat of a
// pass at that pass's tempo, and the playing tempo says so.
TEST(Loop, SpeedTrainerRaisesTheTempoPassByPass)
{
    Rig rig;
    const auto song = oneTrackSong({quarters(2, 4, 2), quarters(2, 4, 2), quarters(2, 4, 2)});
    // The passage is two 2/4 measures, so four beats make one pass.
    rig.playback.SetLoop(LoopRange{{1, 0}, {2, -1}});
    rig.playback.SetTrainer(TrainerSettings{60, 10, 1, 100});
    std::vector<std::int64_t> playing;
    const auto id = rig.bus.On(kBeatInMeasureEvent, [&](const core::EventData&) {
        playing.push_back(rig.playback.PlayingBPM());
    });
    // Stopping on the 25th beat leaves 24 gaps, which is six passes of four.
    StopAfterBeats stop(rig, 24);
    rig.playAll(song);
    rig.bus.Off(kBeatInMeasureEvent, id);

    // Trainer percent times 120: 60 % gives 72, up to 100 % gives 120. The sixth pass stays at the
    // target.
    const std::vector<double> tempos = {72, 84, 96, 108, 120, 120};
    const std::vector<std::int64_t> gaps = beatGaps(rig);
    ASSERT_EQ(gaps.size(), 24u);
    for (std::size_t i = 0; i < gaps.size(); ++i) {
        SCOPED_TRACE("gap " + std::to_string(i));
        // Four beats a pass; the gap after a pass's last beat is still that pass's.
        const double bpm = tempos[i / 4];
        // The 1000 ns tolerance allows for rounding in the tempo-scaled gap.
        EXPECT_NEAR(static_cast<double>(gaps[i]), static_cast<double>(quarterNs(bpm)), 1000.0);
    }
    for (std::size_t i = 0; i < 24; ++i)
        EXPECT_EQ(playing[i], static_cast<std::int64_t>(tempos[i / 4])) << "beat " << i;
    const std::optional<SpeedTrainer> trainer = rig.playback.Trainer();
    ASSERT_TRUE(trainer.has_value());
    EXPECT_EQ(trainer->Percent(), 100);
    // The 25th beat begins a seventh pass, so six passes are complete and the percent holds at the
    // target.
    EXPECT_EQ(trainer->Passes(), 6);

    // A new Play starts the ramp again.
    rig.log.clear();
    StopAfterBeats again(rig, 1);
    rig.playAll(song);
    EXPECT_EQ(rig.playback.Trainer()->Percent(), 60);
}

// A tempo set while playing is heard from the next beat, with no restart; the playing tempo
// follows it.
TEST(Playback, TempoSetWhilePlayingIsHeardFromTheNextBeat)
{
    Rig rig;
    const auto song = oneTrackSong({quarters(4, 4, 3)}, 120);
    std::vector<std::int64_t> playing;
    const auto id = rig.bus.On(kBeatInMeasureEvent, [&](const core::EventData&) {
        playing.push_back(rig.playback.PlayingBPM());
    });
    // The first wait is the first beat's, so that gap stays at 120 bpm (960 ticks) and the next
    // gap doubles to 1920.
    rig.clock->AfterWait([&](int n) {
        if (n == 1) // during the first beat
            rig.playback.SetCustomBPM(60);
    });
    rig.playAll(song);
    rig.bus.Off(kBeatInMeasureEvent, id);
    EXPECT_EQ(rig.trace(), "b1.1@0 p1.1@0 b1.2@960 p1.2@960 b1.3@2880 p1.3@2880 stop1@4800");
    EXPECT_EQ(playing, (std::vector<std::int64_t>{120, 60, 60}));
    // A single start event shows the tempo change did not restart playback.
    EXPECT_EQ(rig.log.named(kPlaybackStartEvent).size(), 1u);
}
