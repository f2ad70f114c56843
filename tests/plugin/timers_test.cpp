/*
 * Tests the per-plugin timers, metronomes, delayed notes and task groups of the host services,
 * mostly on a manual clock whose sleepers the test awaits and then advances by hand, so every tick
 * lands on an exact virtual time. A typical test starts a timer or metronome, waits with
 * AwaitSleeper until its task sleeps until a given deadline, advances the clock past it, and then
 * reads the callback count or the calls the fake sound engine recorded. A few tests use the real
 * steady clock, or a second fake clock that the sound engine itself advances while clicking. One
 * test starts and stops from several threads at once to check that ids stay unique.
 */
#include "plugin/ticker.h"
#include "services_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <set>
#include <thread>

namespace corvanta::plugin {
namespace {

using namespace std::chrono_literals;
using testing::FakeSound;
using testing::ServicesFixture;
using Nanos = std::chrono::nanoseconds;

// Counts callback calls; the test thread waits for a count.
struct Counter
{
    // Increments under the lock, then notifies after releasing it, so a woken waiter does not at
    // once block on the mutex still held here.
    void hit()
    {
        {
            std::lock_guard lock(mu);
            ++n;
        }
        cv.notify_all();
    }
    int get()
    {
        std::lock_guard lock(mu);
        return n;
    }
    // Waits up to 10 seconds for at least want calls and returns false on timeout, so a stuck
    // callback fails the test instead of hanging it.
    bool await(int want)
    {
        std::unique_lock lock(mu);
        return cv.wait_for(lock, 10s, [&] { return n >= want; });
    }
    // Guards n.
    std::mutex mu;
    std::condition_variable cv;
    int n = 0;
};

// Timer ids and metronome ids count separately, both from 1, while note and WAV metronomes share
// one counter, and each plugin's services count on their own. Stopping, even stopping all timers,
// never frees an id: after timers 1 and 2 the next timer is still 3.
TEST(PluginTimers, IdsCountPerKindAndPerPluginAndAreNeverReused)
{
    ServicesFixture f;
    ServicesFixture other("Other");
    EXPECT_EQ(f.api->StartTimer(1000, [] {}), 1);
    EXPECT_EQ(f.api->StartMetronome(120, 4, 76, 77, 1, 50), 1);
    EXPECT_EQ(f.api->StartWAVMetronome(120, 4, 1, 0, 0, 1), 2);
    EXPECT_EQ(other.api->StartTimer(1000, [] {}), 1);
    f.api->StopTimer(1);
    f.api->StopMetronome(2);
    EXPECT_EQ(f.api->StartTimer(1000, [] {}), 2);
    EXPECT_EQ(f.api->StartMetronome(120, 4, 76, 77, 1, 50), 3);
    f.api->stopAllTimers();
    EXPECT_EQ(f.api->StartTimer(1000, [] {}), 3);
}

TEST(PluginTimers, TicksFallOnMultiplesOfTheIntervalFromTheStart)
{
    ServicesFixture f;
    const Nanos t0 = f.clock.Now();
    Counter calls;
    f.api->StartTimer(1000, [&] { calls.hit(); });
    // The task first sleeps until one interval after the start, and no call has been made yet.
    ASSERT_TRUE(f.clock.AwaitSleeper(t0 + 1s));
    EXPECT_EQ(calls.get(), 0);
    for (int k = 1; k <= 3; ++k) {
        f.clock.Advance(1s);
        // After each advance the callback has run k times and the task sleeps until the next
        // multiple of the interval from t0.
        ASSERT_TRUE(f.clock.AwaitSleeper(t0 + (k + 1) * 1s));
        EXPECT_EQ(calls.get(), k);
    }
    // A clock that jumps past several ticks at once delivers the due one and one pending.
    f.clock.Advance(2500ms);
    // The jump from t0 + 4 s to t0 + 6.5 s passes the ticks at 5 s and 6 s, and the count goes
    // from 3 to 5.
    ASSERT_TRUE(f.clock.AwaitSleeper(t0 + 6s));
    EXPECT_EQ(calls.get(), 5);
}

TEST(PluginTimers, ASlowCallbackLeavesAtMostOnePendingTick)
{
    ServicesFixture f;
    const Nanos t0 = f.clock.Now();
    Counter calls;
    std::atomic<bool> slow{true};
    f.api->StartTimer(100, [&] {
        // The first call runs for 3.5 intervals: ticks 2, 3 and 4 fall due meanwhile.
        if (slow.exchange(false))
            f.clock.Advance(350ms);
        calls.hit();
    });
    ASSERT_TRUE(f.clock.AwaitSleeper(t0 + 100ms));
    // This advance fires the first tick, whose callback pushes the clock from t0 + 200 ms to t0 +
    // 550 ms; the ticks due meanwhile collapse into one pending call, so the count is 2, not 5,
    // when the task next sleeps until t0 + 500 ms.
    f.clock.Advance(100ms);
    ASSERT_TRUE(f.clock.AwaitSleeper(t0 + 500ms));
    EXPECT_EQ(calls.get(), 2);
}

TEST(PluginTimers, StoppingATimerLeavesTheMetronomeWithTheSameId)
{
    ServicesFixture f;
    const Nanos t0 = f.clock.Now();
    Counter calls;
    // A 60 bpm metronome clicks once as soon as it starts, then every second.
    ASSERT_EQ(f.api->StartMetronome(60, 4, 76, 77, 1, 50), 1);
    ASSERT_TRUE(f.sound.awaitCalls(1));
    ASSERT_EQ(f.api->StartTimer(500, [&] { calls.hit(); }), 1);
    ASSERT_TRUE(f.clock.AwaitSleeper(t0 + 500ms));
    // Ids of different kinds overlap, so StopTimer(1) ends only the timer; stopping it again and
    // stopping the unknown id 42 do nothing.
    f.api->StopTimer(1);
    f.api->StopTimer(1);
    f.api->StopTimer(42);
    f.clock.Advance(1s);
    ASSERT_TRUE(f.sound.awaitCalls(2));
    ASSERT_TRUE(f.clock.AwaitSleeper(t0 + 2s));
    // Only the metronome's task is left asleep, and the timer never fired.
    EXPECT_TRUE(f.clock.AwaitSleepers(1));
    EXPECT_EQ(calls.get(), 0);
}

TEST(PluginTimers, TooShortIntervalsAreRaisedSoNothingSpins)
{
    // Zero, negative and 3 ms intervals all give a first sleep 10 ms after the start instead of a
    // busy loop.
    for (std::int64_t ms : {0, -5, 3}) {
        SCOPED_TRACE(ms);
        ServicesFixture f;
        const Nanos t0 = f.clock.Now();
        f.api->StartTimer(ms, [] {});
        EXPECT_TRUE(f.clock.AwaitSleeper(t0 + 10ms));
    }
    // The largest millisecond count, which would overflow a nanosecond count, comes back as
    // kMaxTickPeriod.
    EXPECT_EQ(tickPeriodFromMillis(std::numeric_limits<std::int64_t>::max()), kMaxTickPeriod);
    EXPECT_EQ(tickPeriodFromMillis(250), 250ms);
}

// Inputs passed to StartMetronome, the spacing expected between clicks, and the velocity and
// duration each click must carry.
struct MetronomeCase
{
    std::int64_t bpm, beats;
    double velocity;
    std::int64_t duration;
    Nanos period;
    std::string pattern; // A for accent, n for normal, over the first clicks
    double wantVelocity;
    double wantDuration;
};

TEST(PluginMetronomes, NoteMetronomeDefaultsAccentsAndGrid)
{
    const double defaultVelocity = 100.0 / 127.0;
    // Zero or negative bpm and beats fall back to 120 bpm (500 ms) and 4 beats, and a velocity or
    // duration out of range falls back to 100/127 and 70. At 90 bpm the period is 60 s / 90,
    // truncated to 666,666,666 ns; a million bpm is raised to the 10 ms floor.
    const std::vector<MetronomeCase> cases = {
        {0, 0, 0, 0, 500ms, "AnnnAnnnA", defaultVelocity, 70},
        {-10, -1, -0.5, -3, 500ms, "AnnnA", defaultVelocity, 70},
        {60, 1, 0.5, 200, 1s, "AAAA", 0.5, 200},
        {90, 3, 1, 40, Nanos(666'666'666), "AnnAnnA", 1, 40},
        {1'000'000, 2, 1, 40, 10ms, "AnAnA", 1, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "bpm " << c.bpm << " beats " << c.beats);
        ServicesFixture f;
        const Nanos t0 = f.clock.Now();
        f.api->StartMetronome(c.bpm, c.beats, 76, 77, c.velocity, c.duration);
        // The first click sounds at the start with no advance; each later one waits until the task
        // sleeps until t0 + k periods and then moves the clock one period.
        for (std::size_t k = 1; k < c.pattern.size(); ++k) {
            ASSERT_TRUE(f.clock.AwaitSleeper(t0 + static_cast<std::int64_t>(k) * c.period));
            f.clock.Advance(c.period);
        }
        ASSERT_TRUE(f.sound.awaitCalls(c.pattern.size()));
        auto calls = f.sound.calls();
        ASSERT_EQ(calls.size(), c.pattern.size());
        for (std::size_t k = 0; k < calls.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(calls[k].op, "note");
            // The first beat of each bar plays the accent note 76, every other beat the normal
            // note 77.
            EXPECT_EQ(calls[k].what, c.pattern[k] == 'A' ? 76 : 77);
            EXPECT_DOUBLE_EQ(calls[k].level, c.wantVelocity);
            EXPECT_EQ(calls[k].extra, c.wantDuration);
            // Each click lands exactly on the grid from t0, with no accumulated drift.
            EXPECT_EQ(calls[k].at, t0 + static_cast<std::int64_t>(k) * c.period);
        }
    }
}

TEST(PluginMetronomes, WavMetronomeShiftsTheSampleAndDefaultsTheGain)
{
    ServicesFixture f;
    const Nanos t0 = f.clock.Now();
    // Sample 9 was never loaded: the engine stays silent, the metronome keeps going.
    f.api->StartWAVMetronome(120, 3, 9, 12, -2, 0);
    for (int k = 1; k <= 3; ++k) {
        ASSERT_TRUE(f.clock.AwaitSleeper(t0 + k * 500ms));
        f.clock.Advance(500ms);
    }
    ASSERT_TRUE(f.sound.awaitCalls(4));
    auto calls = f.sound.calls();
    ASSERT_EQ(calls.size(), 4u);
    // Three beats per bar at 120 bpm: the accent shift 12 on beats 1 and 4, the normal shift -2
    // between them, and a gain of 0 becomes 1.
    const double shifts[] = {12, -2, -2, 12};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(calls[k].op, "wav");
        EXPECT_EQ(calls[k].what, 9);
        EXPECT_EQ(calls[k].level, 1);
        EXPECT_EQ(calls[k].extra, shifts[k]);
    }
}

TEST(PluginMetronomes, StoppedMetronomesGoQuietAndShutdownStopsEverything)
{
    ServicesFixture f;
    const Nanos t0 = f.clock.Now();
    const auto id = f.api->StartMetronome(120, 4, 76, 77, 1, 50);
    ASSERT_TRUE(f.clock.AwaitSleeper(t0 + 500ms));
    f.api->StopMetronome(id);
    // Zero sleepers means the metronome's task has ended, so the five seconds that follow sound
    // nothing and the second stop is a no-op.
    ASSERT_TRUE(f.clock.AwaitSleepers(0));
    f.clock.Advance(5s);
    f.api->StopMetronome(id);
    EXPECT_EQ(f.sound.calls().size(), 1u);

    // Shutdown: every metronome and timer of the plugin ends, and new ids keep counting.
    const Nanos t1 = f.clock.Now();
    f.api->StartMetronome(120, 4, 76, 77, 1, 50);
    f.api->StartWAVMetronome(120, 4, 1, 0, 0, 1);
    f.api->StartTimer(100, [] {});
    ASSERT_TRUE(f.clock.AwaitSleeper(t1 + 100ms));
    ASSERT_TRUE(f.clock.AwaitSleeper(t1 + 500ms));
    f.api->stopAllMetronomes();
    f.api->stopAllTimers();
    EXPECT_TRUE(f.clock.AwaitSleepers(0));
    // The three metronomes started so far were ids 1, 2 and 3.
    EXPECT_EQ(f.api->StartMetronome(120, 4, 76, 77, 1, 50), 4);
}

TEST(PluginMetronomes, StopAllNotesSilencesClicksButKeepsTheMetronome)
{
    ServicesFixture f;
    const Nanos t0 = f.clock.Now();
    f.api->StartMetronome(120, 4, 76, 77, 1, 50);
    ASSERT_TRUE(f.clock.AwaitSleeper(t0 + 500ms));
    // StopAllNotes is recorded as a "stop" call between the clicks, and the click at t0 + 500 ms
    // still sounds after it.
    f.api->StopAllNotes();
    f.clock.Advance(500ms);
    ASSERT_TRUE(f.clock.AwaitSleeper(t0 + 1s));
    auto calls = f.sound.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].op, "stop");
    EXPECT_EQ(calls[2].op, "note");
}

TEST(PluginNotes, DelayedNotesSoundAfterTheirDelayWhateverIsStopped)
{
    ServicesFixture f;
    const Nanos t0 = f.clock.Now();
    // A note delayed by 1000 ms, then a stop and a note with no delay; the stop does not cancel
    // the waiting note, so the order is stop, 65 at t0, 64 at t0 + 1 s.
    f.api->PlayNoteAt(64, 0.6, 300, 1000);
    f.api->StopAllNotes();
    f.api->PlayNoteAt(65, 0.6, 300, 0);
    ASSERT_TRUE(f.clock.AwaitSleeper(t0 + 1s));
    f.clock.Advance(1s);
    ASSERT_TRUE(f.sound.awaitCalls(3));
    auto calls = f.sound.calls();
    EXPECT_EQ(calls[0].op, "stop");
    EXPECT_EQ(calls[1].what, 65);
    EXPECT_EQ(calls[1].at, t0);
    EXPECT_EQ(calls[2].what, 64);
    EXPECT_EQ(calls[2].at, t0 + 1s);

    // Services that go away drop the notes still waiting, without waiting for them.
    f.api->PlayNoteAt(66, 0.6, 300, 60'000);
    ASSERT_TRUE(f.clock.AwaitSleeper(f.clock.Now() + 60s));
    // Destroying the services while a note waits 60 s returns without advancing the clock, and
    // that note never reaches the engine.
    f.api.reset();
    EXPECT_EQ(f.sound.calls().size(), 3u);
}

TEST(PluginTimers, RealClockTicksNoSoonerThanTheirInterval)
{
    FakeSound sound;
    core::EventBus bus;
    HostEnv env;
    env.bus = &bus;
    env.sound = &sound;
    auto api = std::make_unique<HostServices>("Real", "/p", env, ShellHooks{});
    Counter calls;
    const auto start = std::chrono::steady_clock::now();
    api->StartTimer(20, [&] { calls.hit(); });
    // Three ticks of a 20 ms timer on the real clock take at least 60 ms.
    ASSERT_TRUE(calls.await(3));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 60ms);
    // 6000 bpm gives a 10 ms click period, so three clicks arrive quickly.
    api->StartMetronome(6000, 4, 76, 77, 1, 10);
    ASSERT_TRUE(sound.awaitCalls(3));
    api.reset(); // stops and joins everything
}

// Timers and metronomes started and stopped from several threads while their tasks tick and
// the plugin shuts down: every id is handed out once, and nothing races (run under TSan).
TEST(PluginTimers, StartAndStopFromManyThreads)
{
    FakeSound sound;
    core::EventBus bus;
    HostEnv env;
    env.bus = &bus;
    env.sound = &sound;
    auto api = std::make_unique<HostServices>("Busy", "/p", env, ShellHooks{});
    std::atomic<int> ticks{0};
    constexpr int kThreads = 4;
    constexpr int kEach = 25;
    std::vector<std::vector<std::int64_t>> timerIds(kThreads), metronomeIds(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                const auto timer = api->StartTimer(10, [&] { ticks.fetch_add(1); });
                const auto metronome = i % 2 == 0 ? api->StartMetronome(6000, 4, 76, 77, 1, 10)
                                                  : api->StartWAVMetronome(6000, 3, 1, 0, 0, 1);
                timerIds[t].push_back(timer);
                metronomeIds[t].push_back(metronome);
                // Every third iteration stops its timer and metronome at once, racing their first
                // ticks.
                if (i % 3 == 0) {
                    api->StopTimer(timer);
                    api->StopMetronome(metronome);
                }
                std::this_thread::sleep_for(1ms);
            }
        });
    }
    for (auto& th : threads)
        th.join();
    api->stopAllMetronomes();
    api->stopAllTimers();
    api.reset();

    std::set<std::int64_t> timers, metronomes;
    for (int t = 0; t < kThreads; ++t) {
        timers.insert(timerIds[t].begin(), timerIds[t].end());
        metronomes.insert(metronomeIds[t].begin(), metronomeIds[t].end());
    }
    // One hundred distinct timer ids from 1 to 100 means none was skipped or handed out twice.
    EXPECT_EQ(timers.size(), static_cast<std::size_t>(kThreads * kEach));
    EXPECT_EQ(*timers.begin(), 1);
    EXPECT_EQ(*timers.rbegin(), kThreads * kEach);
    EXPECT_EQ(metronomes.size(), static_cast<std::size_t>(kThreads * kEach));
    // Each metronome's first click sounds at its start, so there is at least one call per
    // metronome.
    EXPECT_GE(sound.calls().size(), static_cast<std::size_t>(kThreads * kEach));
}

} // namespace
} // namespace corvanta::plugin

namespace corvanta::plugin {
namespace {

TEST(PluginTasks, FinishedTasksAreReapedAsNewOnesStart)
{
    TaskGroup group;
    std::atomic<int> ran{0};
    for (int i = 0; i < 50; ++i)
        group.Start([&] { ran.fetch_add(1); });
    // One deadline bounds both loops, so a broken group fails instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ran.load() < 50 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    // Each start reaps the finished ones: the group shrinks to the newest few.
    std::size_t size = 0;
    do {
        // Each Start reaps the finished tasks, so the size sampled right after a start covers only
        // tasks still alive; five ms between rounds lets the trivial ones end.
        group.Start([] {});
        size = group.size();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (size > 2 && std::chrono::steady_clock::now() < deadline);
    EXPECT_LE(size, 2u);
    EXPECT_EQ(ran.load(), 50);
}

} // namespace
} // namespace corvanta::plugin

namespace corvanta::plugin {
namespace {

TEST(PluginTasks, ATaskStuckPastTheGraceDoesNotHoldUpShutdown)
{
    // Shared ownership keeps both flags alive for the task, which outlives the group, even if the
    // test returns first.
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    {
        // With a 50 ms grace, the group's destruction returns while the task still loops, leaving
        // it to finish on its own once released.
        TaskGroup group(std::chrono::milliseconds(50));
        group.Start([release, finished] {
            while (!release->load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            finished->store(true);
        });
    }
    EXPECT_FALSE(finished->load());
    release->store(true);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!finished->load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(finished->load());
}

} // namespace
} // namespace corvanta::plugin

#include "playback/fake_clock.h"

namespace corvanta::plugin {
namespace {

// Clicks that cost time do not push the grid: five minutes of a 120 bpm metronome whose every
// click takes 7 ms land exactly on multiples of half a second.
TEST(PluginMetronomes, CostlyClicksDoNotDrift)
{
    // An engine that records the clock at each click and then spends 7 ms of fake time; after 600
    // clicks, five minutes at 120 bpm, it stops all metronomes from inside the metronome's own
    // task.
    struct CostlyClicks final : SoundEngine
    {
        core::Status LoadSoundfont(const std::string&) override { return {}; }
        core::Result<std::int64_t> LoadWAV(const std::string&) override { return 1; }
        void PlayNote(int, double, std::int64_t) override
        {
            times.push_back(clock->Now());
            clock->Advance(std::chrono::milliseconds(7));
            if (times.size() == 600) {
                api->stopAllMetronomes();
                done.set_value();
            }
        }
        void PlayWAV(std::int64_t, double, double) override {}
        void StopAllNotes() override {}
        void SetPluginOverride(bool) override {}

        playback::testing::FakeClock* clock = nullptr;
        HostServices* api = nullptr;
        std::vector<Nanos> times; // written by the metronome's task only
        std::promise<void> done;
    };
    playback::testing::FakeClock clock;
    CostlyClicks sound;
    core::EventBus bus;
    HostEnv env;
    env.bus = &bus;
    env.sound = &sound;
    env.clock = &clock;
    sound.clock = &clock;
    const Nanos t0 = clock.Now();
    {
        HostServices api("Grid", "/p", env, ShellHooks{});
        sound.api = &api;
        auto clicked = sound.done.get_future();
        api.StartMetronome(120, 4, 76, 77, 1, 50);
        ASSERT_EQ(clicked.wait_for(10s), std::future_status::ready);
    } // waits for the task to end
    ASSERT_EQ(sound.times.size(), 600u);
    for (std::size_t k = 0; k < sound.times.size(); ++k)
        ASSERT_EQ(sound.times[k], t0 + static_cast<std::int64_t>(k) * 500ms) << k;
}

} // namespace
} // namespace corvanta::plugin
