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
// at a time, as soon as the sound server's 46 ms buffer has room for them. A request comes late
// by however long the system was busy: mostly a fraction of a millisecond, one in twenty by up
// to `stallMs`, and the requests held up meanwhile follow in a burst. The pattern measured on a
// desktop sound server.
struct SimulatedDevice
{
    SimulatedDevice(double ppm, double stallMs) : ppm(ppm), stallMs(stallMs) {}

    double ppm = 0.0;
    double stallMs = 0.0;
    std::mt19937 random{7};

    // The request for frames [frame, frame + 512): when it comes, in steady-clock ns. The
    // buffer's first 46 ms are asked for at once.
    std::int64_t requestTime(std::uint64_t frame)
    {
        const double playedAt = static_cast<double>(frame) / (kRate * (1.0 + ppm * 1e-6));
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        const double late =
            unit(random) < 0.05 ? unit(random) * stallMs * 1e-3 : unit(random) * 0.3e-3;
        const auto t =
            kStart + static_cast<std::int64_t>(std::max(0.0, playedAt - 0.046 + late) * 1e9);
        last_ = std::max(last_, t);
        return last_;
    }
    // The frame the listener hears at `ns`.
    static double heardAt(std::int64_t ns, double ppm)
    {
        return static_cast<double>(ns - kStart) * 1e-9 * kRate * (1.0 + ppm * 1e-6);
    }

    static constexpr std::int64_t kStart = 1000 * kSecond;

private:
    std::int64_t last_ = 0;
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

// Over five minutes of a device that drifts and asks for audio late and in bursts, the frame the
// clock gives for a moment keeps its distance from the frame heard then: from one beat to the
// next it moves by a small fraction of a millisecond, so notes do not wander with the bursts,
// and over the whole song by a few milliseconds at most, so they do not drift with the device.
TEST(DeviceClock, FollowsADriftingDeviceThroughLateRequests)
{
    struct Case
    {
        double ppm;
        double stallMs;
    };
    for (const Case c : {Case{0.0, 0.0}, Case{350.0, 40.0}, Case{-120.0, 40.0}}) {
        SCOPED_TRACE(c.ppm);
        SimulatedDevice device(c.ppm, c.stallMs);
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

// A mix that comes early shows how far ahead of the line the output may be when a note is
// placed; the clock remembers it for a while and then forgets it.
TEST(DeviceClock, RemembersHowFarMixesRanAhead)
{
    DeviceClock clock(kRate);
    const std::int64_t start = 10 * kSecond;
    const auto at = [&](std::uint64_t frame) {
        return start + static_cast<std::int64_t>(static_cast<double>(frame) / kRate * 1e9);
    };
    std::uint64_t frame = 0;
    for (; frame < 512 * 200; frame += 512)
        clock.Observe(at(frame), frame);
    EXPECT_LT(clock.ahead(), 5.0); // a tenth of a millisecond

    clock.Observe(at(frame) - 8'000'000, frame); // 8 ms early
    frame += 512;
    EXPECT_NEAR(clock.ahead(), 0.008 * kRate, 5.0);

    for (const std::uint64_t end = frame + 441'000; frame < end; frame += 512)
        clock.Observe(at(frame), frame);
    // Ten seconds forget five milliseconds of it.
    EXPECT_NEAR(clock.ahead(), (0.008 - 10 * DeviceClock::kAheadForgetPerSecond) * kRate, 10.0);
    for (const std::uint64_t end = frame + 441'000; frame < end; frame += 512)
        clock.Observe(at(frame), frame);
    EXPECT_LT(clock.ahead(), 5.0); // a tenth of a millisecond
}
