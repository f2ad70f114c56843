#include "audio/sound_font.h"

#include "audio/builtin_soundfont.h"

#include <gtest/gtest.h>

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <vector>

using corvanta::audio::builtinSoundFont;
using corvanta::audio::SoundFont;

namespace {

// Renders `frames` frames (a multiple of 64) of one note, released halfway.
std::vector<float> renderNote(fluid_synth_t* synth, int key, int frames)
{
    std::vector<float> out(2 * static_cast<std::size_t>(frames));
    fluid_synth_noteon(synth, 0, key, 100);
    for (int pos = 0; pos < frames; pos += 64) {
        if (pos == frames / 2)
            fluid_synth_noteoff(synth, 0, key);
        fluid_synth_write_float(synth, 64, out.data(), 2 * pos, 2, out.data(), 2 * pos + 1, 2);
    }
    return out;
}

// Level of the difference between two renderings relative to the level of `reference`.
double relativeDifference(const std::vector<float>& reference, const std::vector<float>& other)
{
    double diff = 0, level = 0;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        const double d = static_cast<double>(other[i]) - reference[i];
        diff += d * d;
        level += static_cast<double>(reference[i]) * reference[i];
    }
    return std::sqrt(diff / level);
}

std::shared_ptr<SoundFont> piano()
{
    const auto bytes = builtinSoundFont();
    auto font = SoundFont::Parse({bytes.begin(), bytes.end()});
    EXPECT_TRUE(font.ok());
    return font.ok() ? font.value() : nullptr;
}

} // namespace

TEST(SoundFont, ReusedSynthesiserSoundsLikeAFreshOne)
{
    auto font = piano();
    ASSERT_TRUE(font);
    constexpr int kFrames = 64 * 700; // about a second
    fluid_synth_t* fresh = font->Acquire();
    ASSERT_NE(fresh, nullptr);
    const auto reference = renderNote(fresh, 60, kFrames);
    font->Release(fresh);

    // Another fresh synthesiser (sharing the parsed samples) gives the same frames exactly.
    fluid_synth_t* second = font->Acquire();
    fluid_synth_t* third = font->Acquire();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(renderNote(third, 60, kFrames), reference);

    // A used one, once returned, keeps nothing of its earlier notes: no voice, no reverb or
    // chorus tail. What is left differs from a fresh synthesiser far below hearing (some
    // voice-level filter state FluidSynth does not reset); a leftover tail would not.
    renderNote(second, 72, kFrames);
    font->Release(second);
    fluid_synth_t* reused = font->Acquire();
    EXPECT_EQ(reused, second);
    const auto again = renderNote(reused, 60, kFrames);
    const double diff = relativeDifference(reference, again);
    std::printf("reused synthesiser: difference from a fresh one %.1f dB below the note\n",
                -20 * std::log10(diff));
    EXPECT_LT(diff, 0.003); // 50 dB
    font->Release(reused);
    font->Release(third);
}

TEST(SoundFont, PoolKeepsReturnedSynthesisersUpToItsLimit)
{
    auto font = piano();
    ASSERT_TRUE(font);
    EXPECT_EQ(font->idleCount(), 1u); // the one that parsed the file
    std::vector<fluid_synth_t*> taken;
    for (std::size_t i = 0; i < SoundFont::kMaxIdle + 2; ++i)
        taken.push_back(font->Acquire());
    EXPECT_EQ(font->idleCount(), 0u);
    for (auto* s : taken)
        font->Release(s);
    EXPECT_EQ(font->idleCount(), SoundFont::kMaxIdle);
    font->Prewarm(3);
    EXPECT_EQ(font->idleCount(), SoundFont::kMaxIdle);
}

// A parse tells how far it has read, a percent at a time, and says 1 only once the SoundFont
// is ready; a failed parse never says it.
TEST(SoundFont, ParseReportsItsProgressAndEndsAtOne)
{
    const auto bytes = builtinSoundFont();
    std::vector<double> told;
    auto font = SoundFont::Parse({bytes.begin(), bytes.end()}, SoundFont::Effects::Off,
                                 [&](double share) { told.push_back(share); });
    ASSERT_TRUE(font.ok()) << font.error().text();
    ASSERT_GE(told.size(), 3u);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_EQ(std::adjacent_find(told.begin(), told.end()), told.end()) << "each percent once";
    EXPECT_EQ(told.back(), 1.0);
    EXPECT_LT(told[told.size() - 2], 1.0);

    std::vector<std::uint8_t> broken(bytes.begin(), bytes.begin() + 4096);
    told.clear();
    auto bad = SoundFont::Parse(std::move(broken), SoundFont::Effects::Off,
                                [&](double share) { told.push_back(share); });
    ASSERT_FALSE(bad.ok());
    EXPECT_TRUE(told.empty() || told.back() < 1.0);
}
