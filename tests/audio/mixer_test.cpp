#include "audio/mixer.h"

#include <gtest/gtest.h>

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
