/*
 * Tests TempoControl against a real Playback. TempoRig wires a control to an event bus and a
 * playback, records every save the control requests, and gives it a fake view that keeps the last
 * text and enabled state. The cases cover parsing typed text, applying and resetting a tempo
 * override, stepping with the arrows, calls made without a song, and enabling or disabling the
 * controls.
 */
#include "playback/tempo_control.h"

#include "playback/song_builder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace corvanta;
using namespace corvanta::playback;
using namespace corvanta::playback::testing;

namespace {

// enabled stays empty until the control sets it, so a test can tell a flag that was never set from
// one set to false.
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
    // Members initialise in declaration order: the bus before the playback that takes it, and
    // saved before the control whose callback writes into it.
    Playback playback{bus};
    std::vector<std::pair<std::string, std::int64_t>> saved;
    // Each requested save lands in saved as a (uri, bpm) pair in call order; the tests expect a
    // bpm of 0 when the override is dropped.
    TempoControl tempo{playback, [this](const std::string& uri, std::int64_t bpm) {
                           saved.emplace_back(uri, bpm);
                       }};
    FakeTempoView view;
    song::SongPtr song;
    const std::string uri = "file:///songs/a.gp5";

    explicit TempoRig(std::int64_t songTempo = 100)
    {
        // A one-measure song with one quarter beat; a songTempo of 0 gives a song without a tempo
        // of its own.
        song = oneTrackSong({quarters(4, 4, 1)}, songTempo);
        // The view is attached after construction, so everything the control shows from here on
        // goes to the fake.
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
    // Accepted text is a whole number from 20 to 400 inclusive, with optional surrounding
    // whitespace and one leading plus; a sign alone, a double sign, hex, decimals, inner spaces
    // and values too large for the type all give nullopt.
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
        // The quoted text in the trace shows which case failed, including the whitespace-only
        // ones.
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
        // The box is filled with the bad text first, so the check below proves the control rewrote
        // it with the effective tempo rather than leaving it as typed.
        rig.view.text = bad;
        rig.tempo.ApplyFromEntry(bad, rig.song.get(), rig.uri);
        EXPECT_EQ(rig.view.text, "95");
        EXPECT_EQ(rig.playback.EffectiveBPM(rig.song.get()), 95);
    }
    // Rejected entries store nothing; only the first, valid entry was saved.
    EXPECT_EQ(rig.saved.size(), 1u);
}

TEST(TempoControl, OverrideIsRemovedWhenTheTempoReturnsToTheSongsOwn)
{
    TempoRig rig(0); // a song without tempo plays at 120
    rig.tempo.Apply(130, rig.song.get(), rig.uri);
    // 120 is this song's own effective tempo, so going back to it saves 0, which removes the
    // stored override instead of storing 120.
    rig.tempo.Apply(120, rig.song.get(), rig.uri);
    rig.tempo.Apply(140, rig.song.get(), rig.uri);
    rig.tempo.Reset(rig.song.get(), rig.uri);
    using Save = std::pair<std::string, std::int64_t>;
    EXPECT_EQ(rig.saved,
              (std::vector<Save>{{rig.uri, 130}, {rig.uri, 0}, {rig.uri, 140}, {rig.uri, 0}}));
    EXPECT_EQ(rig.view.text, "120");
    EXPECT_EQ(rig.playback.EffectiveBPM(rig.song.get()), 120);

    // A song not read from a file keeps its tempo in the sequencer only.
    rig.saved.clear();
    // An empty uri means the song has no file: Apply and Reset still change the playback, but no
    // save is requested.
    rig.tempo.Apply(90, rig.song.get(), "");
    rig.tempo.Reset(rig.song.get(), "");
    EXPECT_TRUE(rig.saved.empty());
}

TEST(TempoControl, ArrowsStepByOneAndStayWithinTheLimits)
{
    struct Case
    {
        std::int64_t songTempo, custom, step, expected;
    };
    // Traced cases: a song tempo of 500 plus one gives 501, held at 400; 10 minus one gives 9,
    // raised to 20; a custom 400 plus one stays 400, and a custom 20 minus one stays 20.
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
    // A custom tempo set beforehand shows that calls without a song leave it untouched.
    rig.playback.SetCustomBPM(150);
    rig.tempo.Adjust(1, nullptr, rig.uri);
    rig.tempo.ApplyFromEntry("95", nullptr, rig.uri);
    rig.tempo.Reset(nullptr, rig.uri);
    EXPECT_EQ(rig.playback.EffectiveBPM(nullptr), 150);
    EXPECT_TRUE(rig.saved.empty());
    // Nothing was ever shown, so the fake still holds its initial empty text.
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
