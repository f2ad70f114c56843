#include "audio/onset_line.h"

#include "audio/device_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

using corvanta::audio::OnsetLine;

namespace {

constexpr double kRate = 44100.0;
constexpr std::int64_t kMs = 1'000'000;
constexpr std::int64_t kStart = 1'000'000 * kMs;
constexpr std::uint64_t kBeatFrames = 11025; // 250 ms
constexpr double kPeriod = 512.0;
// Beyond the clock's line, with no mix seen ahead of it.
const double kLead = 2 * kPeriod + (OnsetLine::kMarginSeconds + OnsetLine::kCushionSeconds) * kRate;

// A beat every 250 ms from `kStart`, each note placed 1 ms after it is due while the clock's
// estimate sits `wanderMs(i)` off the true line and the output, asking for 512 frames at a time,
// has mixed up to `mixedMs(i)` before (negative) or after the true frame of the due time.
struct Beats
{
    std::vector<std::uint64_t> frames;
    OnsetLine line{kRate};
    double ahead = 0.0;
    double rate = 0.0; // not measured

    OnsetLine::Now at(std::int64_t due, double wanderMs, double mixedMs) const
    {
        const double trueFrame = static_cast<double>(due - kStart) * 1e-9 * kRate;
        OnsetLine::Now now;
        now.ns = due + kMs;
        now.clockFrame = 100'000.0 + trueFrame + wanderMs * kRate * 1e-3;
        now.ahead = ahead;
        now.mixed = static_cast<std::uint64_t>(100'000.0 + trueFrame + mixedMs * kRate * 1e-3);
        now.period = static_cast<std::uint64_t>(kPeriod);
        now.rate = rate;
        return now;
    }

    template <typename Wander, typename Mixed> void play(int beats, Wander wanderMs, Mixed mixedMs)
    {
        for (int i = 0; i < beats; ++i) {
            const std::int64_t due = kStart + i * 250 * kMs;
            frames.push_back(line.Place(due, at(due, wanderMs(i), mixedMs(i))));
        }
    }
};

} // namespace

// The clock's estimate wanders by up to 12 ms from beat to beat, as a sound server's requests do;
// the beats still come out exactly a beat apart, the first where the clock and the lead put it.
TEST(OnsetLine, KeepsTheGridStraightWhileTheClockWanders)
{
    Beats run;
    run.ahead = 441.0; // the mixes have lately run 10 ms ahead of the clock's line
    run.play(
        400, [](int i) { return (i % 7) * 3.0 - 9.0 + (i / 50) * 0.5; }, [](int) { return -20.0; });
    for (std::size_t i = 1; i < run.frames.size(); ++i)
        ASSERT_EQ(run.frames[i] - run.frames[i - 1], kBeatFrames) << "beat " << i;
    EXPECT_NEAR(static_cast<double>(run.frames[0]), 100'000.0 - 9e-3 * kRate + 441.0 + kLead, 1.0);
    EXPECT_EQ(run.line.redrawn(), 0);
    EXPECT_EQ(run.line.moved(), 0);
}

// When the output's next mix may reach past where a punctual note would go, the line moves later
// once, just enough, and the beats after it keep their spacing; a note that itself came late
// starts at once and leaves the line alone.
TEST(OnsetLine, MovesLaterForAnEarlyOutputButNotForALateNote)
{
    Beats run;
    // From beat 10 on, the output runs 20 ms ahead of the clock's estimate.
    run.play(
        20, [](int) { return 0.0; }, [](int i) { return i < 10 ? -20.0 : 20.0; });
    const double missing = 20e-3 * kRate + kPeriod + OnsetLine::kMarginSeconds * kRate - kLead;
    ASSERT_GT(missing, 0.0);
    EXPECT_NEAR(static_cast<double>(run.frames[10] - run.frames[9]), kBeatFrames + missing, 1.0);
    for (std::size_t i = 11; i < run.frames.size(); ++i)
        ASSERT_EQ(run.frames[i] - run.frames[i - 1], kBeatFrames) << "beat " << i;
    EXPECT_EQ(run.line.moved(), 1);

    const std::int64_t due = kStart + 20 * 250 * kMs;
    const std::uint64_t next = run.frames.back() + kBeatFrames;
    OnsetLine::Now late = run.at(due, 0.0, 0.0);
    late.ns = due + 30 * kMs;
    late.mixed = next + 1000; // its frame has been mixed already
    EXPECT_EQ(run.line.Place(due, late), 0u);
    EXPECT_EQ(run.line.moved(), 1);
    late.ns = due + kMs;
    late.mixed = next - 5000;
    EXPECT_EQ(run.line.Place(due, late), next);
}

// A device 200 ppm off its nominal rate: through 200 s of continuous beats the line stays
// straight although the clock drifts 40 ms from it; after a pause the line is drawn again through
// the clock. A clock that jumps far (a stalled or reopened device) has it drawn again at once,
// and nothing is placed before the clock knows anything.
TEST(OnsetLine, RedrawsAfterAPauseOrWhenLost)
{
    OnsetLine fresh(kRate);
    EXPECT_EQ(fresh.Place(kStart, OnsetLine::Now{}), 0u);

    Beats run;
    run.play(
        800, [](int i) { return i * 0.05; }, [](int) { return -20.0; });
    for (std::size_t i = 1; i < run.frames.size(); ++i)
        ASSERT_EQ(run.frames[i] - run.frames[i - 1], kBeatFrames) << "beat " << i;
    EXPECT_EQ(run.line.redrawn(), 0);

    // Three seconds later, with the clock 40 ms (and a little) off the line.
    const std::int64_t afterPause = kStart + (200'000 + 3'000) * kMs;
    const OnsetLine::Now resumed = run.at(afterPause, 40.6, -20.0);
    EXPECT_NEAR(static_cast<double>(run.line.Place(afterPause, resumed)),
                resumed.clockFrame + kLead, 1.0);
    EXPECT_EQ(run.line.redrawn(), 1);

    // 250 ms on, the clock has jumped by 300 ms.
    const std::int64_t jumped = afterPause + 250 * kMs;
    const OnsetLine::Now lost = run.at(jumped, 340.6, -20.0);
    EXPECT_NEAR(static_cast<double>(run.line.Place(jumped, lost)), lost.clockFrame + kLead, 1.0);
    EXPECT_EQ(run.line.redrawn(), 2);
}

// Until the clock has measured the device's rate the line runs at the nominal one; the first
// measurement is taken from the next note on, continuing the line without a step.
TEST(OnsetLine, TakesTheFirstMeasuredRateWithoutAStep)
{
    Beats run;
    run.play(
        10, [](int) { return 0.0; }, [](int) { return -20.0; });
    run.rate = kRate * (1.0 + 200e-6);
    std::vector<std::uint64_t> later;
    for (int i = 10; i < 410; ++i) {
        const std::int64_t due = kStart + i * 250 * kMs;
        later.push_back(run.line.Place(due, run.at(due, 0.0, -20.0)));
    }
    EXPECT_EQ(later[0] - run.frames.back(), kBeatFrames);
    // 400 beats later the line has gained 200 ppm of 100 s.
    EXPECT_NEAR(static_cast<double>(later.back() - later[0]), 399 * kBeatFrames * 1.0002, 1.0);
    EXPECT_EQ(run.line.redrawn(), 0);
}

// The requests of a real PulseAudio output, recorded in the program, through the device clock:
// a beat every 250 ms from 40 s after the device opened is placed on one straight line (within
// a millisecond) at the device's own rate, and never where a mix has already been or may be
// before the note is rendered.
TEST(OnsetLine, PlacesAStraightGridOnRecordedRequests)
{
    std::ifstream in(std::string(CORVANTA_SOURCE_DIR) + "/tests/audio/data/pulse-mix-requests.txt");
    ASSERT_TRUE(in);
    std::vector<std::int64_t> mixes; // when each 512-frame mix began, ns
    std::int64_t t = kStart;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        t += std::stoll(line) * 1000;
        mixes.push_back(t);
    }
    ASSERT_GT(mixes.size(), 12000u);

    corvanta::audio::DeviceClock clock(kRate);
    OnsetLine line(kRate);
    std::vector<std::pair<double, double>> placed; // seconds, frame
    std::int64_t due = mixes.front() + 40'000 * kMs;
    for (std::size_t i = 0; i < mixes.size(); ++i) {
        clock.Observe(mixes[i], 512 * i);
        const std::uint64_t mixed = 512 * (i + 1);
        const std::int64_t before = i + 1 < mixes.size() ? mixes[i + 1] : mixes[i];
        for (; due + kMs / 2 < before; due += 250 * kMs) {
            OnsetLine::Now now{due + kMs / 2, clock.FrameAt(due),  clock.ahead(), mixed,
                               512,           clock.measuredRate()};
            const std::uint64_t frame = line.Place(due, now);
            ASSERT_GE(frame, mixed + 512) << "at " << (due - mixes.front()) / kMs << " ms";
            placed.emplace_back(static_cast<double>(due - mixes.front()) * 1e-9,
                                static_cast<double>(frame));
        }
    }
    ASSERT_GT(placed.size(), 400u);
    EXPECT_EQ(line.moved(), 0);
    EXPECT_EQ(line.redrawn(), 0);

    double mx = 0, my = 0;
    for (const auto& [x, y] : placed) {
        mx += x;
        my += y;
    }
    mx /= static_cast<double>(placed.size());
    my /= static_cast<double>(placed.size());
    double sxy = 0, sxx = 0;
    for (const auto& [x, y] : placed) {
        sxy += (x - mx) * (y - my);
        sxx += (x - mx) * (x - mx);
    }
    const double rate = sxy / sxx;
    double worst = 0;
    for (const auto& [x, y] : placed)
        worst = std::max(worst, std::fabs(y - (my + (x - mx) * rate)) / kRate * 1e3);
    EXPECT_LT(worst, 1.0);
    // The sink this was recorded from runs about 120 ppm fast.
    EXPECT_NEAR((rate / kRate - 1.0) * 1e6, 120.0, 20.0);
}
