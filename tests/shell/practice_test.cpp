/*
 * Tests Practice, which turns click and shift-click positions into a selected passage and hands it
 * to Playback as the loop when looping is toggled on. Playback holds the live loop, count-in and
 * trainer, while Practice holds the selection and the on state. SongChanged clears only what
 * belongs to the passage.
 */
#include "shell/practice.h"

#include "core/event_bus.h"
#include "playback/playback.h"

#include <gtest/gtest.h>

#include <optional>

using namespace corvanta;
using namespace corvanta::shell;
using playback::LoopRange;
using playback::Position;

namespace {

// Members are built in declaration order, so the bus exists before playback takes it and playback
// exists before practice takes it.
struct Fixture
{
    core::EventBus bus;
    playback::Playback playback{bus};
    Practice practice{playback};
};

} // namespace

TEST(Practice, ShiftClickSelectsThePassageTheLoopPlays)
{
    Fixture f;
    f.practice.Anchor({4, 2});
    f.practice.ExtendTo({2, 1});
    // The ends are put in order whichever way the drag went: anchor {4, 2} with extent {2, 1}
    // gives {2, 1} to {4, 2}.
    EXPECT_EQ(f.practice.Selection(), (LoopRange{{2, 1}, {4, 2}}));
    EXPECT_EQ(f.playback.Loop(), std::nullopt) << "selecting alone does not loop";

    EXPECT_TRUE(f.practice.ToggleLoop({0, 0}));
    EXPECT_EQ(f.playback.Loop(), (LoopRange{{2, 1}, {4, 2}}));

    // Dragging further while the loop is on moves the loop with it.
    f.practice.ExtendTo({6, 0});
    // The anchor stays at {4, 2}, so extending past it changes which end the anchor forms.
    EXPECT_EQ(f.playback.Loop(), (LoopRange{{4, 2}, {6, 0}}));

    EXPECT_FALSE(f.practice.ToggleLoop({0, 0}));
    EXPECT_EQ(f.playback.Loop(), std::nullopt);
    EXPECT_EQ(f.practice.Selection(), (LoopRange{{4, 2}, {6, 0}})) << "kept for the next L";
}

TEST(Practice, LoopWithoutAPassageTakesTheMeasureOfTheCurrentPosition)
{
    Fixture f;
    EXPECT_FALSE(f.practice.ToggleLoop({}));
    EXPECT_FALSE(f.practice.LoopOn());
    EXPECT_TRUE(f.practice.ToggleLoop({3, 2}));
    // Without a selection the loop covers the whole measure of the given position, written as beat
    // 0 to beat -1; with no position ToggleLoop returns false and looping stays off.
    EXPECT_EQ(f.playback.Loop(), (LoopRange{{3, 0}, {3, -1}}));

    // A shift-click without a plain click before it selects the one beat.
    Fixture g;
    g.practice.ExtendTo({1, 3});
    EXPECT_EQ(g.practice.Selection(), (LoopRange{{1, 3}, {1, 3}}));
}

TEST(Practice, NewSongForgetsThePassageButKeepsCountInAndTrainer)
{
    Fixture f;
    f.practice.SetCountIn(true);
    f.practice.SetTrainer(playback::TrainerSettings{50, 0, 2, 90});
    f.practice.Anchor({0, 0});
    f.practice.ExtendTo({1, -1});
    f.practice.ToggleLoop({});
    ASSERT_TRUE(f.playback.Loop().has_value());

    f.practice.SongChanged();
    EXPECT_EQ(f.playback.Loop(), std::nullopt);
    EXPECT_EQ(f.practice.Selection(), std::nullopt);
    EXPECT_FALSE(f.practice.LoopOn());
    EXPECT_TRUE(f.playback.CountIn());
    ASSERT_TRUE(f.playback.Trainer().has_value());
    EXPECT_EQ(f.playback.Trainer()->Percent(), 50);
    // The settings are stored adjusted: stepPercent comes back as 1, a value not among those
    // passed in.
    EXPECT_EQ(f.practice.Trainer()->stepPercent, 1) << "settings are held to what can be played";

    f.practice.SetTrainer(std::nullopt);
    EXPECT_FALSE(f.playback.Trainer().has_value());
}
