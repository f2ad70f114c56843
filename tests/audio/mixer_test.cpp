#include "audio/mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using corvanta::audio::Mixer;
using corvanta::audio::PcmStream;

namespace {

// A stream of `frames` frames of the constant `value` on both sides, rendered up to `ready`.
std::unique_ptr<PcmStream> constant(std::int64_t generation, std::size_t frames, float value,
                                    std::size_t ready, bool finished)
{
    auto s = std::make_unique<PcmStream>(generation, frames);
    for (std::size_t i = 0; i < frames; ++i)
        s->frame(i)[0] = s->frame(i)[1] = value;
    s->publish(ready);
    if (finished)
        s->finish();
    return s;
}

std::vector<float> mix(Mixer& m, std::size_t frames)
{
    std::vector<float> out(2 * frames, 123.0f);
    m.Mix(out.data(), frames);
    return out;
}

} // namespace

TEST(Mixer, SumsStreamsAndClampsTheSum)
{
    std::atomic<std::int64_t> gen{0};
    Mixer m(gen);
    auto a = constant(0, 4, 0.25f, 4, true);
    auto b = constant(0, 2, 0.5f, 2, true);
    auto c = constant(0, 4, 0.5f, 4, true);
    ASSERT_TRUE(m.Add(a.get()));
    ASSERT_TRUE(m.Add(b.get()));
    EXPECT_EQ(mix(m, 3), (std::vector<float>{0.75f, 0.75f, 0.75f, 0.75f, 0.25f, 0.25f}));
    EXPECT_TRUE(b->released()); // played out
    EXPECT_FALSE(a->released());
    ASSERT_TRUE(m.Add(c.get()));
    c->publish(4);
    auto loud = constant(0, 1, 0.9f, 1, true);
    ASSERT_TRUE(m.Add(loud.get()));
    EXPECT_EQ(mix(m, 2), (std::vector<float>{1.0f, 1.0f, 0.5f, 0.5f}));
    EXPECT_TRUE(a->released());
    EXPECT_TRUE(loud->released());
    EXPECT_EQ(m.activeStreams(), 1u);
    EXPECT_EQ(m.framesMixed(), 5u);
}

TEST(Mixer, DropsStreamsOfAnOlderGeneration)
{
    std::atomic<std::int64_t> gen{0};
    Mixer m(gen);
    auto old = constant(0, 100, 0.5f, 100, false);
    ASSERT_TRUE(m.Add(old.get()));
    gen = 1;
    auto fresh = constant(1, 100, 0.25f, 100, false);
    ASSERT_TRUE(m.Add(fresh.get()));
    EXPECT_EQ(mix(m, 1), (std::vector<float>{0.25f, 0.25f}));
    EXPECT_TRUE(old->released());
    EXPECT_FALSE(fresh->released());
}

TEST(Mixer, ShortStreamWaitsForMoreFramesInsteadOfSkipping)
{
    std::atomic<std::int64_t> gen{0};
    Mixer m(gen);
    auto s = std::make_unique<PcmStream>(0, 4);
    for (std::size_t i = 0; i < 4; ++i)
        s->frame(i)[0] = s->frame(i)[1] = static_cast<float>(i + 1) / 8;
    s->publish(1);
    ASSERT_TRUE(m.Add(s.get()));
    EXPECT_FALSE(m.Ready(2));
    EXPECT_EQ(mix(m, 2), (std::vector<float>{0.125f, 0.125f, 0.0f, 0.0f}));
    EXPECT_FALSE(s->released()); // not finished: it resumes where it stopped
    s->publish(4);
    s->finish();
    EXPECT_TRUE(m.Ready(8));
    EXPECT_EQ(mix(m, 3), (std::vector<float>{0.25f, 0.25f, 0.375f, 0.375f, 0.5f, 0.5f}));
    EXPECT_TRUE(s->released());
}

TEST(Mixer, CloseReleasesEverythingAndRefusesNewStreams)
{
    std::atomic<std::int64_t> gen{0};
    Mixer m(gen);
    auto s = constant(0, 10, 0.1f, 10, false);
    ASSERT_TRUE(m.Add(s.get()));
    m.Close();
    EXPECT_TRUE(s->released());
    auto t = constant(0, 10, 0.1f, 10, false);
    EXPECT_FALSE(m.Add(t.get()));
    EXPECT_EQ(m.activeStreams(), 0u);
}

TEST(Mixer, FullTableRefusesTheNextStream)
{
    std::atomic<std::int64_t> gen{0};
    Mixer m(gen);
    std::vector<std::unique_ptr<PcmStream>> streams;
    for (std::size_t i = 0; i < Mixer::kMaxStreams; ++i) {
        streams.push_back(constant(0, 1, 0.0f, 1, false));
        ASSERT_TRUE(m.Add(streams.back().get()));
    }
    auto extra = constant(0, 1, 0.0f, 1, false);
    EXPECT_FALSE(m.Add(extra.get()));
    m.Close();
}

// A stream joins the output at its own frame: inside the mix being made, or in a later one,
// never rounded to the start of a mix.
TEST(Mixer, StreamStartsAtItsOwnFrame)
{
    struct Case
    {
        std::uint64_t start;
        std::size_t firstLoud; // frame of the whole output where the stream begins
    };
    const Case cases[] = {{0, 0}, {100, 100}, {511, 511}, {512, 512}, {700, 700}, {1500, 1500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        std::atomic<std::int64_t> gen{0};
        Mixer m(gen);
        auto s = constant(0, 64, 0.5f, 64, true);
        s->setStartFrame(c.start);
        ASSERT_TRUE(m.Add(s.get()));
        std::vector<float> out;
        for (int period = 0; period < 4; ++period) {
            const auto chunk = mix(m, 512);
            out.insert(out.end(), chunk.begin(), chunk.end());
        }
        std::size_t first = out.size();
        std::size_t loud = 0;
        for (std::size_t i = 0; i < out.size() / 2; ++i) {
            if (out[2 * i] != 0.0f) {
                first = std::min(first, i);
                ++loud;
            }
        }
        EXPECT_EQ(first, c.firstLoud);
        EXPECT_EQ(loud, 64u) << "every frame of the stream is played once";
        EXPECT_TRUE(s->released());
    }
}

// With the limiter on, a quiet mix is raised by the gain and a loud one held under the ceiling
// without clipping; after the loud part the gain comes back.
TEST(Mixer, LimiterRaisesQuietMixesAndHoldsLoudOnesUnderTheCeiling)
{
    std::atomic<std::int64_t> gen{0};
    Mixer m(gen);
    m.SetLimiter(corvanta::audio::Limiter(4.0f, 0.9f));
    auto quiet = constant(0, 256, 0.1f, 256, true);
    ASSERT_TRUE(m.Add(quiet.get()));
    auto out = mix(m, 256);
    EXPECT_FLOAT_EQ(out[0], 0.4f);
    EXPECT_FLOAT_EQ(out[511], 0.4f);

    auto loud = constant(0, 4410, 0.8f, 4410, true);
    ASSERT_TRUE(m.Add(loud.get()));
    out = mix(m, 4410);
    float peak = 0.0f;
    for (float v : out)
        peak = std::max(peak, std::fabs(v));
    EXPECT_LE(peak, 0.9f + 1e-6f);
    EXPECT_GT(peak, 0.85f);

    // A second of the quiet level after the loud one: the gain has recovered.
    auto after = constant(0, 44100, 0.1f, 44100, true);
    ASSERT_TRUE(m.Add(after.get()));
    out = mix(m, 44100);
    EXPECT_LT(out[0], 0.2f) << "still turned down right after the loud part";
    EXPECT_NEAR(out[2 * 44099], 0.4f, 0.01f);
}
