#include "shell/track_choice.h"

#include "core/preferences.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace corvanta;
using namespace corvanta::shell;

namespace {

constexpr std::int64_t kAll = TrackChoice::kAllTracks;

} // namespace

// What the highlight and the scrolling follow, as the user shows tracks, clicks and steps.
TEST(TrackChoice, HighlightFollowsTheShownOrLastClickedTrack)
{
    struct Step
    {
        const char* action; // "show", "click", "step"
        std::int64_t value;
        bool changed; // for show and step
        std::int64_t shown;
        std::int64_t followed;
    };
    const std::vector<Step> steps = {
        {"show", 1, true, 1, 1},
        {"click", 0, false, 1, 1},     // a click in the one-track view cannot leave its track
        {"step", 1, true, 2, 2},       // Down: the next track is shown
        {"step", 1, false, 2, 2},      // no track after the last
        {"show", kAll, true, kAll, 2}, // all tracks: still following the track that was shown
        {"click", 0, false, kAll, 0},
        {"step", -1, false, kAll, 0}, // no track before the first
        {"step", 2, true, kAll, 2},
        {"click", 7, false, kAll, 2}, // no such track
        {"show", 5, false, kAll, 2},
        {"show", kAll, false, kAll, 2},
    };
    TrackChoice choice;
    choice.Reset(3);
    EXPECT_TRUE(choice.ShowsAll());
    EXPECT_EQ(choice.Followed(), 0);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(std::to_string(i) + ": " + s.action + " " + std::to_string(s.value));
        const std::string action = s.action;
        if (action == "show")
            EXPECT_EQ(choice.Show(s.value), s.changed);
        else if (action == "step")
            EXPECT_EQ(choice.Step(s.value), s.changed);
        else
            choice.Clicked(s.value);
        EXPECT_EQ(choice.Shown(), s.shown);
        EXPECT_EQ(choice.Followed(), s.followed);
    }
}

TEST(TrackChoice, ResetTakesTheRememberedChoiceWhenTheSongHasThatTrack)
{
    TrackChoice choice;
    choice.Reset(4, 3);
    EXPECT_EQ(choice.Shown(), 3);
    choice.Reset(2, 3);
    EXPECT_TRUE(choice.ShowsAll());
    EXPECT_EQ(choice.Followed(), 0);
    choice.Reset(0, 0);
    EXPECT_EQ(choice.Followed(), kAll);
    EXPECT_FALSE(choice.Step(1));
}

TEST(TrackChoice, ChoiceIsRememberedPerFile)
{
    core::MemoryPreferences prefs;
    EXPECT_EQ(LoadTrackChoice(prefs, "file:///a.gp5"), kAll);

    SaveTrackChoice(prefs, "file:///a.gp5", 1);
    SaveTrackChoice(prefs, "file:///b.gp", 0);
    EXPECT_EQ(LoadTrackChoice(prefs, "file:///a.gp5"), 1);
    EXPECT_EQ(LoadTrackChoice(prefs, "file:///b.gp"), 0);

    // Back to all tracks forgets the file's entry.
    SaveTrackChoice(prefs, "file:///a.gp5", kAll);
    EXPECT_EQ(LoadTrackChoice(prefs, "file:///a.gp5"), kAll);
    EXPECT_EQ(prefs.String(kKeyTrackChoices, ""), R"({"file:///b.gp":0})");

    // What another version or a hand edit left behind reads as no choice, and is replaced.
    for (const char* stored :
         {"not json", "[1,2]", R"({"file:///c.gp":"2"})", R"({"file:///c.gp":-4})"}) {
        SCOPED_TRACE(stored);
        prefs.SetString(kKeyTrackChoices, stored);
        EXPECT_EQ(LoadTrackChoice(prefs, "file:///c.gp"), kAll);
    }
    prefs.SetString(kKeyTrackChoices, "not json");
    SaveTrackChoice(prefs, "file:///c.gp", 2);
    EXPECT_EQ(LoadTrackChoice(prefs, "file:///c.gp"), 2);

    // A name JSON cannot hold leaves the store as it was.
    SaveTrackChoice(prefs, "file:///\xff.gp", 1);
    EXPECT_EQ(prefs.String(kKeyTrackChoices, ""), R"({"file:///c.gp":2})");
}
