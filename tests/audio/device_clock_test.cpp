#include "audio/device_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

using corvanta::audio::DeviceClock;

namespace {

constexpr double kRate = 44100.0;
constexpr std::int64_t kSecond = 1'000'000'000;

// A device that plays at `ppm` parts per million off the nominal rate and asks for 512 frames
// at a time. Its requests come early by however much the system's buffers hold at that moment,
// which changes in steps (0 to `wanderMs`) every second or so, plus a little scheduling noise:
// the pattern measured on a desktop sound server.
struct SimulatedDevice
{
    SimulatedDevice(double ppm, double wanderMs) : ppm(ppm), wanderMs(wanderMs) {}

    double ppm = 0.0;
    double wanderMs = 0.0;
    std::mt19937 random{7};

    // The request for frames [frame, frame + 512): when it comes, in steady-clock ns. The
    // first 100 ms are asked for at once, as the device fills its buffer.
    std::int64_t requestTime(std::uint64_t frame)
    {
        if (frame < 4410)
            return kStart;
        const double playedAt = static_cast<double>(frame) / (kRate * (1.0 + ppm * 1e-6));
        if (frame / 44100 != step_) {
            step_ = frame / 44100;
            buffered_ = std::uniform_real_distribution<double>(0.0, wanderMs)(random) * 1e-3;
        }
        const double noise = std::uniform_real_distribution<double>(0.0, 0.2e-3)(random);
        return kStart + static_cast<std::int64_t>((playedAt - buffered_ + noise) * 1e9);
    }
    // The frame the listener hears at `ns`.
    static double heardAt(std::int64_t ns, double ppm)
    {
        return static_cast<double>(ns - kStart) * 1e-9 * kRate * (1.0 + ppm * 1e-6);
    }

    static constexpr std::int64_t kStart = 1000 * kSecond;

private:
    std::uint64_t step_ = ~0ULL;
    double buffered_ = 0.0;
};

} // namespace

TEST(DeviceClock, KnowsNothingBeforeTheFirstMix)
{
    DeviceClock clock(kRate);
    EXPECT_EQ(clock.FrameAt(5 * kSecond), -1.0);
    EXPECT_EQ(clock.rate(), kRate);
    clock.Observe(5 * kSecond, 0);
    EXPECT_EQ(clock.FrameAt(5 * kSecond), 0.0);
    EXPECT_DOUBLE_EQ(clock.FrameAt(6 * kSecond), kRate);
}

// Over five minutes of a device that drifts and asks for audio in uneven bursts, the frame the
// clock gives for a moment keeps its distance from the frame heard then: from one beat to the
// next it moves by a small fraction of a millisecond, so notes do not wander with the bursts,
// and over the whole song by a few milliseconds at most, so they do not drift with the device.
TEST(DeviceClock, FollowsADriftingDeviceThroughBurstyRequests)
{
    struct Case
    {
        double ppm;
        double wanderMs;
    };
    for (const Case c : {Case{0.0, 0.0}, Case{350.0, 10.0}, Case{-120.0, 10.0}}) {
        SCOPED_TRACE(c.ppm);
        SimulatedDevice device(c.ppm, c.wanderMs);
        DeviceClock clock(kRate);
        // Offsets in milliseconds, about every half second, over a five-minute song that starts
        // a minute after the output opened (the program opens it when it starts).
        std::vector<double> offsets;
        for (std::uint64_t frame = 0; frame < 44100ULL * 360; frame += 512) {
            const std::int64_t t = device.requestTime(frame);
            clock.Observe(t, frame);
            if (frame > 44100ULL * 60 && (frame / 512) % 40 == 0) {
                const std::int64_t due = t + 20'000'000;
                offsets.push_back((clock.FrameAt(due) - SimulatedDevice::heardAt(due, c.ppm)) /
                                  kRate * 1e3);
            }
        }
        ASSERT_GT(offsets.size(), 500u);
        double step = 0.0;
        for (std::size_t i = 1; i < offsets.size(); ++i)
            step = std::max(step, std::fabs(offsets[i] - offsets[i - 1]));
        EXPECT_LT(step, 0.2);
        const auto [lo, hi] = std::minmax_element(offsets.begin(), offsets.end());
        EXPECT_LT(*hi - *lo, 2.5);
        EXPECT_NEAR(clock.rate(), kRate * (1.0 + c.ppm * 1e-6), kRate * 60e-6);
    }
}

// A device that stalls (or is opened again) starts a new line at once instead of bending the old
// one towards it for half a minute.
TEST(DeviceClock, StartsOverAfterAStallOrAReset)
{
    DeviceClock clock(kRate);
    std::int64_t t = 10 * kSecond;
    std::uint64_t frame = 0;
    for (int i = 0; i < 400; ++i, frame += 512)
        clock.Observe(t + static_cast<std::int64_t>(static_cast<double>(frame) / kRate * 1e9),
                      frame);
    // Half a second passes with no request: the device ran dry and starts again from here.
    const std::int64_t resumed =
        t + static_cast<std::int64_t>(static_cast<double>(frame) / kRate * 1e9) + kSecond / 2;
    clock.Observe(resumed, frame);
    EXPECT_NEAR(clock.FrameAt(resumed), static_cast<double>(frame), 1.0);

    clock.Reset();
    clock.Observe(resumed + kSecond, 0);
    EXPECT_NEAR(clock.FrameAt(resumed + kSecond), 0.0, 1e-9);
}
