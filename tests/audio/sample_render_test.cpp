/*
 * Checks how a sample is resampled into a stereo float buffer: the output length set by the
 * sample's rate and a pitch shift in semitones, linear interpolation at a fractional position,
 * volume with clamping, and rendering only while the given generation matches the shared counter.
 * Each test builds small samples by hand and compares exact values.
 */
#include "audio/sample_render.h"

#include <gtest/gtest.h>

#include <atomic>

using corvanta::audio::AudioSample;
using corvanta::audio::renderSamplePCM;
using corvanta::audio::sampleFrameAt;
using corvanta::audio::sampleOutputFrames;

namespace {

// Channel 0 rises from 0 towards 1 across the frames and every other channel carries its negative,
// so channels stay distinguishable.
AudioSample ramp(std::int64_t rate, std::int64_t channels, std::size_t frames)
{
    AudioSample s;
    s.sampleRate = rate;
    s.channels = channels;
    for (std::size_t i = 0; i < frames; ++i)
        for (std::int64_t c = 0; c < channels; ++c)
            s.frames.push_back(static_cast<float>(i) / static_cast<float>(frames) *
                               (c == 0 ? 1.0f : -1.0f));
    return s;
}

} // namespace

TEST(SampleRender, OutputLengthFollowsRateAndPitch)
{
    struct Case
    {
        std::int64_t rate;
        std::size_t frames;
        double pitch;
        std::size_t expected;
    };
    // At 44100 Hz output, 22050 Hz gives step 0.5 and 88200 Hz step 2, while +12 semitones doubles
    // the step; 1001 frames at step 2 round up to 501.
    const Case cases[] = {
        {22050, 1000, 0.0, 2000},                           // step 0.5
        {22050, 1000, 12.0, 1000},                          // step 1
        {44100, 1000, 0.0, 1000},  {88200, 1001, 0.0, 501}, // ceil
        {44100, 1, 0.0, 1},        {44100, 10, -1e9, 10}, // a step that underflows to 0 counts as 1
        {44100, 10, -2000.0, 0}, // a step too small to give a length plays nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.rate << " Hz, " << c.frames << " frames, " << c.pitch << " semitones");
        const AudioSample s = ramp(c.rate, 2, c.frames);
        EXPECT_EQ(sampleOutputFrames(s, c.pitch), c.expected);
        std::atomic<std::int64_t> gen{0};
        // Output is interleaved stereo, so its size is twice the frame count.
        EXPECT_EQ(renderSamplePCM(s, 0, 1.0, c.pitch, gen).size(), 2 * c.expected);
    }
}

TEST(SampleRender, InterpolatesBetweenFramesAndClampsThePosition)
{
    AudioSample mono;
    mono.sampleRate = 44100;
    mono.channels = 1;
    mono.frames = {0.0f, 1.0f, -1.0f};
    // Position 0.25 lies a quarter of the way from 0 to 1; mono is copied to both sides.
    EXPECT_EQ(sampleFrameAt(mono, 0.25), (std::pair{0.25f, 0.25f}));
    EXPECT_EQ(sampleFrameAt(mono, 1.5), (std::pair{0.0f, 0.0f}));
    // Positions outside the sample clamp to the first or last frame.
    EXPECT_EQ(sampleFrameAt(mono, -3.0), (std::pair{0.0f, 0.0f}));
    EXPECT_EQ(sampleFrameAt(mono, 7.0), (std::pair{-1.0f, -1.0f}));

    AudioSample stereo;
    stereo.sampleRate = 44100;
    stereo.channels = 2;
    stereo.frames = {0.0f, 1.0f, 0.5f, 0.0f};
    // Left interpolates 0 to 0.5 and right 1 to 0, both at halfway.
    EXPECT_EQ(sampleFrameAt(stereo, 0.5), (std::pair{0.25f, 0.5f}));
}

TEST(SampleRender, OneFrameSampleGivesOneFrame)
{
    AudioSample mono;
    mono.sampleRate = 44100;
    mono.channels = 1;
    mono.frames = {0.25f};
    std::atomic<std::int64_t> gen{3};
    EXPECT_EQ(renderSamplePCM(mono, 3, 1.0, 0.0, gen), (std::vector<float>{0.25f, 0.25f}));

    AudioSample stereo = mono;
    stereo.channels = 2;
    stereo.frames = {0.25f, -0.5f};
    EXPECT_EQ(renderSamplePCM(stereo, 3, 1.0, 0.0, gen), (std::vector<float>{0.25f, -0.5f}));
}

TEST(SampleRender, VolumeScalesAndClamps)
{
    AudioSample s;
    s.sampleRate = 44100;
    s.channels = 1;
    s.frames = {0.5f, 0.75f, -0.75f};
    std::atomic<std::int64_t> gen{0};
    // 0.75 times 2 gives 1.5, clamped to 1.
    EXPECT_EQ(renderSamplePCM(s, 0, 2.0, 0.0, gen),
              (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f, -1.0f, -1.0f}));
}

TEST(SampleRender, AnotherGenerationRendersNothing)
{
    const AudioSample s = ramp(44100, 1, 5000);
    std::atomic<std::int64_t> gen{1};
    // The counter holds 1 but the render asks for generation 0.
    EXPECT_TRUE(renderSamplePCM(s, 0, 1.0, 0.0, gen).empty());
    AudioSample empty;
    empty.sampleRate = 44100;
    empty.channels = 1;
    EXPECT_TRUE(renderSamplePCM(empty, 1, 1.0, 0.0, gen).empty());
}
