#include "playback/track_mix.h"

#include <gtest/gtest.h>

using corvanta::playback::TrackMix;

// Mute silences a track; solo silences every track that is not soloed; a muted soloed track
// stays silent; clearing brings every track back.
TEST(TrackMix, MuteAndSoloDecideWhichTracksSound)
{
    struct Case
    {
        const char* name;
        std::vector<bool> muted;
        std::vector<bool> soloed;
        std::vector<bool> audible; // tracks 0..3
    };
    const Case cases[] = {
        {"nothing set", {}, {}, {true, true, true, true}},
        {"drums muted", {false, false, false, true}, {}, {true, true, true, false}},
        {"bass soloed", {}, {false, true}, {false, true, false, false}},
        {"two soloed", {}, {true, false, true}, {true, false, true, false}},
        {"soloed and muted", {false, true}, {false, true, true}, {false, false, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TrackMix mix;
        for (std::size_t i = 0; i < c.muted.size(); ++i)
            mix.SetMuted(i, c.muted[i]);
        for (std::size_t i = 0; i < c.soloed.size(); ++i)
            mix.SetSoloed(i, c.soloed[i]);
        for (std::size_t t = 0; t < c.audible.size(); ++t)
            EXPECT_EQ(mix.Audible(t), c.audible[t]) << "track " << t;
        // Stored and restored, the same tracks sound.
        TrackMix copy;
        copy.Restore(mix.MutedTracks(4), mix.SoloedTracks(4));
        for (std::size_t t = 0; t < c.audible.size(); ++t)
            EXPECT_EQ(copy.Audible(t), c.audible[t]) << "restored track " << t;
        mix.Clear();
        for (std::size_t t = 0; t < c.audible.size(); ++t)
            EXPECT_TRUE(mix.Audible(t));
    }
}
