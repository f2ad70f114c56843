#include "playback/timeline.h"

#include "playback/playback_rig.h"
#include "playback/song_builder.h"
#include "shell/transport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace corvanta;
using namespace corvanta::playback;
using namespace corvanta::playback::testing;
using namespace corvanta::shell;
using std::chrono::nanoseconds;

namespace {

song::BeatData rest(std::int64_t duration)
{
    return beat(duration, {});
}

// A measure of `count` beats of `duration` ticks, frets 0, 1, 2 ...
song::MeasureData run(std::int64_t num, std::int64_t den, int count, std::int64_t duration)
{
    std::vector<song::BeatData> beats;
    for (int i = 0; i < count; ++i)
        beats.push_back(beat(duration, {i}));
    return measure(num, den, std::move(beats));
}

song::MeasureData withMarks(song::MeasureData m, bool open, std::int64_t close,
                            std::int64_t endings = 0)
{
    m.RepeatOpen = open;
    m.RepeatClose = close;
    m.RepeatAlternative = endings;
    return m;
}

song::MeasureData withDirection(song::MeasureData m, song::DirectionKind kind)
{
    m.Directions.push_back({kind, std::string(song::directionKindText(kind))});
    return m;
}

// A toolbar that shows nothing; the transport only needs one to react to a stop.
struct NullView final : TransportView
{
    void ShowToolbar(const ToolbarLook&) override {}
    void MarkStartBeat(Position) override {}
    void ShowPlayingBeat(Position) override {}
};

} // namespace

// Every track's notes sound at their own time, whatever the first track's rhythm; the first
// track alone drives the beats and the metronome.
TEST(Timeline, EachTrackIsHeardAtItsOwnTime)
{
    struct Case
    {
        const char* name;
        std::vector<song::Track> tracks;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"quarters against eighths",
         {track({run(2, 4, 2, 960)}), track({run(2, 4, 4, 480)})},
         "b1.1@0 n0.1.1:0@0 n1.1.1:0@0 p1.1@0 n1.1.2:1@480 b1.2@960 n0.1.2:1@960 "
         "n1.1.3:2@960 p1.2@960 n1.1.4:3@1440 stop1@1920"},
        {"triplet eighths against straight eighths",
         {track({run(1, 4, 3, 320)}), track({run(1, 4, 2, 480)})},
         "b1.1@0 n0.1.1:0@0 n1.1.1:0@0 p1.1@0 b1.2@320 n0.1.2:1@320 n1.1.2:1@480 b1.3@640 "
         "n0.1.3:2@640 stop1@960"},
        // The bass holds a whole note while the second track plays on past the first's beat count.
        {"a track with more beats than the first",
         {track({measure(4, 4, {beat(3840, {5})})}),
          track({measure(4, 4, {rest(960), beat(960, {7}), beat(960, {8}), beat(960, {9})})})},
         "b1.1@0 n0.1.1:5@0 p1.1@0 n1.1.2:7@960 p1.2@960 n1.1.3:8@1920 p1.3@1920 n1.1.4:9@2880 "
         "p1.4@2880 stop1@3840"},
        // The first track's measure is short: the measure lasts as long as its longest track.
        {"a first track shorter than the measure",
         {track({run(2, 4, 1, 960), run(1, 4, 1, 960)}), track({run(2, 4, 2, 960)})},
         "b1.1@0 n0.1.1:0@0 n1.1.1:0@0 p1.1@0 n1.1.2:1@960 p1.2@960 b2.1@1920 n0.2.1:0@1920 "
         "p2.1@1920 stop1@2880"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.playAll(makeSong(c.tracks));
        EXPECT_EQ(rig.trace(120, true), c.expected);
    }
}

// The sequencer's own reading of repeats, endings and jumps, with beat counts over the played
// order.
TEST(Timeline, PlaybackFollowsTheRoadMap)
{
    using K = song::DirectionKind;
    struct Case
    {
        const char* name;
        std::vector<song::MeasureData> measures;
        const char* measuresPlayed;
    };
    const std::vector<Case> cases = {
        {"repeat twice",
         {withMarks(quarters(4, 4, 1), true, 0), withMarks(quarters(4, 4, 1), false, 2),
          quarters(4, 4, 1)},
         "1 2 1 2 3"},
        {"repeat three times",
         {withMarks(quarters(4, 4, 1), true, 3), quarters(4, 4, 1)},
         "1 1 1 2"},
        {"endings 1-2",
         {withMarks(quarters(4, 4, 1), true, 0), withMarks(quarters(4, 4, 1), false, 2, 1),
          withMarks(quarters(4, 4, 1), false, 0, 2)},
         "1 2 1 3"},
        {"endings 1,3-2",
         {withMarks(quarters(4, 4, 1), true, 0), withMarks(quarters(4, 4, 1), false, 3, 5),
          withMarks(quarters(4, 4, 1), false, 3, 2), quarters(4, 4, 1)},
         "1 2 1 3 1 2 4"},
        {"D.S. al Coda",
         {quarters(4, 4, 1), withDirection(quarters(4, 4, 1), K::Segno),
          withDirection(quarters(4, 4, 1), K::DaCoda),
          withDirection(quarters(4, 4, 1), K::DaSegnoAlCoda),
          withDirection(quarters(4, 4, 1), K::Coda)},
         "1 2 3 4 2 3 5"},
        {"D.C. al Fine",
         {quarters(4, 4, 1), withDirection(quarters(4, 4, 1), K::Fine),
          withDirection(quarters(4, 4, 1), K::DaCapoAlFine)},
         "1 2 3 1 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.playAll(oneTrackSong(c.measures));
        EXPECT_EQ(rig.measures(), c.measuresPlayed);
        const auto beats = rig.log.named(kBeatEvent);
        ASSERT_FALSE(beats.empty());
        // One beat per measure played, counted over the played order, all on the grid.
        for (std::size_t i = 0; i < beats.size(); ++i) {
            EXPECT_EQ(intField(beats[i].data, "beat_number"), static_cast<std::int64_t>(i) + 1);
            EXPECT_EQ(intField(beats[i].data, "total_beats"),
                      static_cast<std::int64_t>(beats.size()));
            EXPECT_EQ(beats[i].at - kOrigin,
                      static_cast<std::int64_t>(i) * nanoseconds(960 * tickNanoseconds(120)));
        }
        EXPECT_TRUE(rig.log.named(kPlaybackStopEvent).back().data->at("completed").asBool());
    }
}

// A tempo change in the middle of a bar takes effect at its tick; the override scales the map.
TEST(Timeline, TempoChangesTakeEffectWhereTheyAreWritten)
{
    auto song = std::make_shared<song::Song>(*oneTrackSong({quarters(4, 4, 4), quarters(4, 4, 2)}));
    song->TempoChanges = {{0, 1920, 60.0}, {1, 960, 240.0}};
    const nanoseconds q120(960 * tickNanoseconds(120));
    const nanoseconds q60(960 * tickNanoseconds(60));
    const nanoseconds q240(960 * tickNanoseconds(240));

    struct Case
    {
        std::int64_t custom;
        std::vector<nanoseconds> beatsAt;
        std::vector<std::int64_t> bpm;
    };
    const std::vector<Case> cases = {
        {0,
         {nanoseconds(0), q120, 2 * q120, 2 * q120 + q60, 2 * q120 + 2 * q60,
          2 * q120 + 2 * q60 + q60},
         {120, 120, 60, 60, 60, 240}},
        // Twice the song's opening tempo: every tempo doubles.
        {240,
         {nanoseconds(0), q240, 2 * q240, 2 * q240 + q120, 2 * q240 + 2 * q120,
          2 * q240 + 3 * q120},
         {240, 240, 120, 120, 120, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.custom);
        Rig rig;
        rig.playback.SetCustomBPM(c.custom);
        std::vector<std::int64_t> bpm;
        rig.bus.On(std::string(kBeatEvent),
                   [&](const core::EventData&) { bpm.push_back(rig.playback.PlayingBPM()); });
        rig.playAll(song);
        std::vector<nanoseconds> at;
        for (const auto& e : rig.log.named(kBeatEvent))
            at.push_back(e.at - kOrigin);
        EXPECT_EQ(at, c.beatsAt);
        EXPECT_EQ(bpm, c.bpm);
        EXPECT_EQ(rig.playback.PlayingBPM(), 0);
    }
}

// A jump back to a measure plays it at the tempo written there, not the one in effect before
// the jump.
TEST(Timeline, AJumpBackReturnsToTheTempoWrittenThere)
{
    auto song = std::make_shared<song::Song>(
        *oneTrackSong({quarters(4, 4, 1), quarters(4, 4, 1),
                       withDirection(quarters(4, 4, 1), song::DirectionKind::DaCapo)}));
    song->TempoChanges = {{1, 0, 60.0}};
    const TempoMap tempo(*song, 0);
    EXPECT_EQ(tempo.tempoAtStart(0), 120.0);
    EXPECT_EQ(tempo.tempoAtStart(2), 60.0);
    const Timeline timeline(*song, buildRoadMap(*song), tempo);
    std::vector<std::int64_t> bpm;
    for (const TimelineEvent& e : timeline.all())
        if (e.kind == TimelineEvent::Kind::Beat)
            bpm.push_back(e.bpm);
    EXPECT_EQ(bpm, (std::vector<std::int64_t>{120, 60, 60, 120, 60, 60}));
}

// Clicking a beat inside a repeat starts at the measure's first pass; a stop remembers the pass
// (or the jump) and Continue goes on in the same order.
TEST(Timeline, StartAndContinueKeepThePassOfTheRoadMap)
{
    using K = song::DirectionKind;
    // |: 1 |1. 2 :|2. 3 | 4 (Segno) | 5 (To Coda) | 6 (D.S. al Coda) | 7 (Coda)
    const auto song = oneTrackSong({
        withMarks(quarters(4, 4, 2), true, 0),
        withMarks(quarters(4, 4, 2), false, 2, 1),
        withMarks(quarters(4, 4, 2), false, 0, 2),
        withDirection(quarters(4, 4, 2), K::Segno),
        withDirection(quarters(4, 4, 2), K::DaCoda),
        withDirection(quarters(4, 4, 2), K::DaSegnoAlCoda),
        withDirection(quarters(4, 4, 2), K::Coda),
    });
    // Road map: 1 2 1 3 4 5 6 4 5 7 (steps 0..9).
    {
        Rig rig;
        // Step 2 is measure 1 in the second pass: on to ending 2.
        rig.playback.StartAt(song, 2, 0, 1);
        rig.playback.WaitForWorkers();
        EXPECT_EQ(rig.measures(), "1 3 4 5 6 4 5 7");
        const auto beats = rig.log.named(kBeatEvent);
        EXPECT_EQ(intField(beats[0].data, "beat_number"), 6);
        EXPECT_EQ(intField(beats[0].data, "total_beats"), 20);
    }
    {
        Rig rig;
        // A click on measure 5 starts where it is first played: before the jump.
        rig.playAll(song, 4, 0);
        EXPECT_EQ(rig.measures(), "5 6 4 5 7");
    }
    {
        // Stop on the second beat of measure 5 after the jump (the 18th beat), then Continue.
        Rig rig;
        NullView view;
        Transport transport(rig.playback, rig.bus);
        transport.SetView(&view);
        transport.Subscribe([](std::function<void()> f) { f(); });
        int beats = 0;
        rig.bus.On(std::string(kBeatEvent), [&](const core::EventData&) { ++beats; });
        // Waits come before every beat after the first; the 18th beat waits for the 17th wait's
        // end, so holding the 18th wait stops the run during beat 18.
        rig.clock->HoldAtWait(18);
        transport.FileOpened();
        transport.Play(song);
        ASSERT_TRUE(rig.clock->AwaitHeld());
        transport.StopPressed();
        rig.playback.WaitForWorkers();
        EXPECT_EQ(beats, 18);
        EXPECT_EQ(rig.playback.StoppedAt(), (Position{4, 1}));
        EXPECT_EQ(rig.playback.StoppedStep(), 8);
        ASSERT_EQ(transport.State(), TransportState::Stopped);

        rig.log.clear();
        transport.Continue(song);
        rig.playback.WaitForWorkers();
        EXPECT_EQ(rig.measures(), "5 7");
        const auto resumed = rig.log.named(kBeatInMeasureEvent);
        ASSERT_FALSE(resumed.empty());
        EXPECT_EQ(intField(resumed[0].data, "beat_in_measure"), 2);
        EXPECT_EQ(transport.State(), TransportState::Ready);
    }
}

// The timeline of a song of a few thousand beats is laid out once per measure; its length and
// its beat count follow the road map.
TEST(Timeline, LengthAndBeatsFollowTheRoadMap)
{
    auto song = oneTrackSong({withMarks(quarters(4, 4, 4), true, 3), quarters(3, 4, 3)});
    const Timeline timeline(*song, buildRoadMap(*song), TempoMap(*song, 0));
    EXPECT_EQ(timeline.beats(), 15);
    EXPECT_EQ(timeline.end(), nanoseconds((3 * 3840 + 2880) * tickNanoseconds(120)));
    EXPECT_EQ(timeline.startAt(1, 99).index, 6u); // the fourth beat: 4 beats and 3 pulses
    EXPECT_EQ(measureTicks(*song, 1), 2880);
}

// ticks x ns-per-tick of a very long or very slow song is held at the end of time instead of
// wrapping into the past.
TEST(Timeline, HugeDurationsDoNotWrapAround)
{
    const auto song = oneTrackSong({measure(4, 4, {beat(std::int64_t{1} << 60), beat(960)})}, 20);
    const Timeline timeline(*song, buildRoadMap(*song), TempoMap(*song, 0));
    const auto events = timeline.all();
    ASSERT_GE(events.size(), 2u);
    for (std::size_t i = 1; i < events.size(); ++i)
        EXPECT_GE(events[i].at, events[i - 1].at);
    EXPECT_GT(events.back().at, nanoseconds(0));
    EXPECT_GE(timeline.end(), events.back().at);
}
