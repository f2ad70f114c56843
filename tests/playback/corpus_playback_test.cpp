#include "corpus_expectations.h"
#include "playback/fake_clock.h"
#include "playback/payloads.h"
#include "playback/playback.h"
#include "playback/road_map.h"
#include "playback/tempo_map.h"
#include "playback/timeline.h"
#include "song/gp_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace corvanta;
using namespace corvanta::playback;
namespace corpus = corvanta::testing;

namespace {

bool hasRoadMarks(const song::Song& s)
{
    if (s.Tracks.empty())
        return false;
    for (const auto& m : s.Tracks.front().Measures)
        if (m.RepeatOpen || m.RepeatClose > 0 || m.RepeatAlternative != 0 || !m.Directions.empty())
            return true;
    return false;
}

// Why a measure the road map never plays may be left out: it belongs to an ending, a step of
// the road map leaps over it (an ending skipped or a jump to a coda), or the road ends before it
// (at Fine).
std::string unexplainedMeasures(const song::Song& s, const RoadMap& road)
{
    const auto& ms = s.Tracks.front().Measures;
    std::set<std::int64_t> played;
    for (const RoadStep& step : road.steps)
        played.insert(step.measure);
    std::string out;
    for (std::int64_t x = 0; x < static_cast<std::int64_t>(ms.size()); ++x) {
        if (played.count(x) || ms[static_cast<std::size_t>(x)].RepeatAlternative != 0)
            continue;
        bool leapt = !road.steps.empty() && x > road.steps.back().measure;
        for (std::size_t i = 1; i < road.steps.size() && !leapt; ++i)
            leapt = road.steps[i - 1].measure < x && x < road.steps[i].measure;
        if (!leapt)
            out += " " + std::to_string(x + 1);
    }
    return out;
}

} // namespace

// Every corpus file gets a road map that ends and explains each measure it leaves out; the files
// with repeats or directions are played through on virtual time, beat by beat in that order.
TEST(CorpusPlayback, ScoresWithRepeatsAndDirectionsPlayThroughInRoadMapOrder)
{
    if (!corpus::corpusAvailable())
        GTEST_SKIP() << "shared corpus not found at " << corpus::corpusDir();
    int played = 0;
    for (const corpus::ExpectedFile& f : corpus::loadCorpusExpectations()) {
        SCOPED_TRACE(f.file);
        const auto parsed = song::parseGPFile(corpus::readCorpusFile(f.file));
        ASSERT_TRUE(parsed.ok());
        const auto song = std::make_shared<const song::Song>(*parsed);
        const RoadMap road = buildRoadMap(*song);
        ASSERT_LT(road.steps.size(), kMaxRoadSteps);
        EXPECT_EQ(unexplainedMeasures(*song, road), "") << describeSteps(road);
        if (!hasRoadMarks(*song))
            continue;

        const Timeline timeline(*song, road, TempoMap(*song, 0));
        // A first track without beats plays nothing (a few test files hold only marks).
        if (timeline.beats() == 0)
            continue;
        core::EventBus bus;
        std::vector<std::int64_t> beatMeasures;
        std::int64_t lastOrdinal = 0;
        bool ordered = true;
        bool completed = false;
        bus.On(std::string(kBeatEvent), [&](const core::EventData& d) {
            const std::int64_t n = d->at("beat_number").asInt();
            ordered = ordered && n == lastOrdinal + 1;
            lastOrdinal = n;
        });
        bus.On(std::string(kBeatInMeasureEvent), [&](const core::EventData& d) {
            if (d->at("beat_in_measure").asInt() == 1)
                beatMeasures.push_back(d->at("measure").asInt() - 1);
        });
        bus.On(std::string(kPlaybackStopEvent),
               [&](const core::EventData& d) { completed = d->at("completed").asBool(); });
        Playback playback(bus, std::make_shared<playback::testing::FakeClock>());
        playback.StartFrom(song, 0, 0);
        playback.WaitForWorkers();
        ++played;

        EXPECT_TRUE(completed);
        EXPECT_TRUE(ordered);
        EXPECT_EQ(lastOrdinal, timeline.beats());
        // The measures begun, in order, are the road map's steps that have beats.
        std::vector<std::int64_t> expected;
        for (const RoadStep& step : road.steps)
            if (!song->Tracks.front()
                     .Measures[static_cast<std::size_t>(step.measure)]
                     .Beats.empty())
                expected.push_back(step.measure);
        EXPECT_EQ(beatMeasures, expected);
    }
    // The corpus holds twenty such files with beats; a broken filter must not pass silently.
    EXPECT_GE(played, 20);
}

// The real GP8 file that holds every direction on a few measures: each direction is kept, and
// the road map takes each jump once and ends.
TEST(CorpusPlayback, EveryDirectionOfAMeasureIsKept)
{
    if (!corpus::corpusAvailable())
        GTEST_SKIP() << "shared corpus not found at " << corpus::corpusDir();
    const auto parsed = song::parseGPFile(corpus::readCorpusFile("gp/sl__directions.gp"));
    ASSERT_TRUE(parsed.ok());
    std::set<song::DirectionKind> kinds;
    for (const auto& m : parsed->Tracks.front().Measures)
        for (const auto& d : m.Directions)
            kinds.insert(d.Kind);
    // All but a bare D.S. occur.
    EXPECT_EQ(kinds.size(), song::kDirectionKinds - 1);
    EXPECT_FALSE(kinds.count(song::DirectionKind::DaSegno));
}
