/*
 * Tests TempoControl, which turns typed text, arrow steps and resets into a custom tempo on
 * Playback, shows the result through a TempoView and reports each change to a save callback
 * together with the song's URI. A saved tempo of 0 stands for the song's own tempo, a song with an
 * empty URI is never saved, and with no song every control does nothing. FollowPlayback listens on
 * the bus so that the entry can track a running playback.
 */
#include "shell/tempo_control.h"

#include "playback/fake_clock.h"
#include "playback/song_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace corvanta;
using namespace corvanta::playback;
using namespace corvanta::shell;
using namespace corvanta::playback::testing;

namespace {

// Keeps only the latest text and enabled state, which is all the checks below need.
struct FakeTempoView final : TempoView
{
    std::string text;
    std::optional<bool> enabled;
    void ShowTempoText(const std::string& t) override { text = t; }
    void SetTempoControlsEnabled(bool e) override { enabled = e; }
};

struct TempoRig
{
    core::EventBus bus;
    Playback playback{bus};
    std::vector<std::pair<std::string, std::int64_t>> saved;
    // The callback writes to saved, which is declared above so that it exists before tempo is
    // built.
    TempoControl tempo{playback, [this](const std::string& uri, std::int64_t bpm) {
                           saved.emplace_back(uri, bpm);
                       }};
    FakeTempoView view;
    song::SongPtr song;
    const std::string uri = "file:///songs/a.gp5";

    explicit TempoRig(std::int64_t songTempo = 100)
    {
        // A one-measure song at the given tempo.
        song = oneTrackSong({quarters(4, 4, 1)}, songTempo);
        tempo.SetView(&view);
    }
};

} // namespace

TEST(TempoControl, EntryTextIsATrimmedIntegerWithinTheLimits)
{
    struct Case
    {
        const char* text;
        std::optional<std::int64_t> expected;
    };
    // Only optional surrounding whitespace, a single optional plus sign and decimal digits parse,
    // and only values from 20 to 400 inclusive are accepted. A minus sign, a decimal point, inner
    // space, hex, or a number too big for the type gives nullopt.
    const std::vector<Case> cases = {
        {"95", 95},
        {"  95  ", 95},
        {"\t95\n", 95},
        {"+95", 95},
        {"20", 20},
        {"400", 400},
        {"19", std::nullopt},
        {"401", std::nullopt},
        {"-95", std::nullopt},
        {"abc", std::nullopt},
        {"95.5", std::nullopt},
        {"9 5", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"+", std::nullopt},
        {"+-95", std::nullopt},
        {"0x60", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(parseTempoEntry(c.text), c.expected);
    }
}

TEST(TempoControl, TypedTempoIsAppliedAndStoredOrTheEffectiveTempoIsShownAgain)
{
    TempoRig rig;
    rig.tempo.ApplyFromEntry(" 95 ", rig.song.get(), rig.uri);
    EXPECT_EQ(rig.view.text, "95");
    EXPECT_EQ(rig.playback.EffectiveBPM(rig.song.get()), 95);
    ASSERT_EQ(rig.saved.size(), 1u);
    EXPECT_EQ(rig.saved[0], std::make_pair(rig.uri, std::int64_t{95}));

    for (const char* bad : {"19", "401", "abc", "95.5"}) {
        SCOPED_TRACE(bad);
        // The view is loaded with the bad text first, so the check shows that the entry is
        // rewritten to the effective 95 rather than left as typed.
        rig.view.text = bad;
        rig.tempo.ApplyFromEntry(bad, rig.song.get(), rig.uri);
        EXPECT_EQ(rig.view.text, "95");
        EXPECT_EQ(rig.playback.EffectiveBPM(rig.song.get()), 95);
    }
    // Rejected entries save nothing, so only the first good entry is stored.
    EXPECT_EQ(rig.saved.size(), 1u);
}

TEST(TempoControl, OverrideIsRemovedWhenTheTempoReturnsToTheSongsOwn)
{
    TempoRig rig(0); // a song without tempo plays at 120
    rig.tempo.Apply(130, rig.song.get(), rig.uri);
    rig.tempo.Apply(120, rig.song.get(), rig.uri);
    rig.tempo.Apply(140, rig.song.get(), rig.uri);
    rig.tempo.Reset(rig.song.get(), rig.uri);
    using Save = std::pair<std::string, std::int64_t>;
    // Applying 120, the song's own tempo, saves 0 rather than 120, and so does Reset, so the
    // stored override is cleared instead of pinned.
    EXPECT_EQ(rig.saved,
              (std::vector<Save>{{rig.uri, 130}, {rig.uri, 0}, {rig.uri, 140}, {rig.uri, 0}}));
    EXPECT_EQ(rig.view.text, "120");
    EXPECT_EQ(rig.playback.EffectiveBPM(rig.song.get()), 120);

    // A song not read from a file keeps its tempo in the sequencer only.
    rig.saved.clear();
    rig.tempo.Apply(90, rig.song.get(), "");
    rig.tempo.Reset(rig.song.get(), "");
    // With an empty URI nothing reaches the save callback.
    EXPECT_TRUE(rig.saved.empty());
}

TEST(TempoControl, ArrowsStepByOneAndStayWithinTheLimits)
{
    struct Case
    {
        std::int64_t songTempo, custom, step, expected;
    };
    // Adjust steps from the effective tempo and clamps to 20..400: a song at 500 stepped up gives
    // 400, a song at 10 stepped down gives 20, and a custom tempo already at a limit stays there.
    for (const Case& c : std::vector<Case>{{100, 0, 1, 101},
                                           {100, 0, -1, 99},
                                           {500, 0, 1, 400},
                                           {10, 0, -1, 20},
                                           {100, 400, 1, 400},
                                           {100, 20, -1, 20}}) {
        SCOPED_TRACE(std::to_string(c.songTempo) + " " + std::to_string(c.custom) + " " +
                     std::to_string(c.step));
        TempoRig rig(c.songTempo);
        rig.playback.SetCustomBPM(c.custom);
        rig.tempo.Adjust(c.step, rig.song.get(), rig.uri);
        EXPECT_EQ(rig.playback.EffectiveBPM(rig.song.get()), c.expected);
        EXPECT_EQ(rig.view.text, std::to_string(c.expected));
    }
}

TEST(TempoControl, WithoutASongTheControlsDoNothing)
{
    TempoRig rig;
    rig.playback.SetCustomBPM(150);
    rig.tempo.Adjust(1, nullptr, rig.uri);
    rig.tempo.ApplyFromEntry("95", nullptr, rig.uri);
    rig.tempo.Reset(nullptr, rig.uri);
    EXPECT_EQ(rig.playback.EffectiveBPM(nullptr), 150);
    EXPECT_TRUE(rig.saved.empty());
    // The view was never given any text.
    EXPECT_EQ(rig.view.text, "");
}

TEST(TempoControl, EnableShowsTheTempoAndDisableShowsDashes)
{
    TempoRig rig;
    rig.tempo.Enable(87);
    EXPECT_EQ(rig.view.text, "87");
    EXPECT_EQ(rig.view.enabled, true);
    rig.tempo.Disable();
    EXPECT_EQ(rig.view.text, "---");
    EXPECT_EQ(rig.view.enabled, false);
}

// While a song plays the entry follows the tempo being played; a tempo typed meanwhile stays on
// show until the song's tempo changes again, and a stop brings back the tempo that was set.
TEST(TempoControl, EntryShowsThePlayingTempoWhilePlaying)
{
    core::EventBus bus;
    auto clock = std::make_shared<FakeClock>();
    Playback playback(bus, clock);
    // No save callback is given here; the runs below only show tempos.
    TempoControl tempo(playback, nullptr);
    std::vector<std::string> shown;
    struct Recorder final : TempoView
    {
        std::vector<std::string>* out;
        void ShowTempoText(const std::string& t) override { out->push_back(t); }
        void SetTempoControlsEnabled(bool) override {}
    } recorder;
    recorder.out = &shown;
    tempo.SetView(&recorder);
    // Work handed to the UI thread runs at once: the test thread stands in for it.
    tempo.FollowPlayback(bus, [](std::function<void()> f) { f(); });

    auto song = std::make_shared<song::Song>(*oneTrackSong({quarters(4, 4, 4), quarters(4, 4, 2)}));
    // Two tempo changes, to 60 and to 90, are reached during the run; they are set on a separate
    // Song built from the helper's song.
    song->TempoChanges = {{0, 1920, 60.0}, {1, 0, 90.0}};
    tempo.Enable(100);
    playback.SetCustomBPM(200); // the opening tempo is 120: every tempo scales by 5/3
    playback.StartFrom(song, 0, 0);
    playback.WaitForWorkers();
    // Trace: Enable shows 100; the run opens at 120, scaled to 200; the changes to 60 and 90 scale
    // to 100 and 150; the stop then shows 100, the text Enable put up.
    EXPECT_EQ(shown, (std::vector<std::string>{"100", "200", "100", "150", "100"}));

    // Disabled controls (no song) show nothing of a run.
    shown.clear();
    tempo.Disable();
    tempo.ShowPlayingTempo(120);
    tempo.PlaybackStopped();
    // Disable's dashes are the only text shown; while the controls are disabled, the playing tempo
    // and the stop show nothing.
    EXPECT_EQ(shown, std::vector<std::string>{"---"});
}
