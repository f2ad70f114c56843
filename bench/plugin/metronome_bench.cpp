#include "core/event_bus.h"
#include "plugin/host_services.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <mutex>
#include <vector>

namespace {

using namespace corvanta;
using Clock = std::chrono::steady_clock;

// Records when each click reaches the engine, on the real clock.
struct ClickTimes final : plugin::SoundEngine
{
    core::Status LoadSoundfont(const std::string&) override { return {}; }
    core::Result<std::int64_t> LoadWAV(const std::string&) override { return 1; }
    void PlayNote(int, double, std::int64_t) override
    {
        const auto now = Clock::now();
        std::lock_guard lock(mu);
        times.push_back(now);
        if (times.size() == want)
            done.set_value();
    }
    void PlayWAV(std::int64_t, double, double) override {}
    void StopAllNotes() override {}
    void SetPluginOverride(bool) override {}

    // Guards times and done.
    std::mutex mu;
    std::vector<Clock::time_point> times;
    std::size_t want = 0;
    std::promise<void> done;
};

// A metronome at 600 bpm (one click every 100 ms) on the steady clock for `clicks` clicks.
// Each click's lateness is measured from the latest grid point (multiples of the period from the
// first click) at or before it. Reported: the largest and the mean lateness, the drift (mean
// lateness of the last ten clicks minus that of the first ten: it would grow with the run's
// length if the period were measured from click to click) and the grid points that got no
// click (ticks dropped because a wake-up came more than a period late).
void BM_MetronomeGrid(benchmark::State& state)
{
    const auto clicks = static_cast<std::size_t>(state.range(0));
    const auto period = std::chrono::milliseconds(100);
    double maxLate = 0, meanLate = 0, drift = 0, dropped = 0;
    for (auto _ : state) {
        ClickTimes sound;
        sound.want = clicks;
        core::EventBus bus;
        plugin::HostEnv env;
        env.bus = &bus;
        env.sound = &sound;
        plugin::HostServices api("Bench", "/p", env, {});
        auto finished = sound.done.get_future();
        api.StartMetronome(600, 4, 76, 77, 1, 10);
        finished.wait();
        api.stopAllMetronomes();
        std::lock_guard lock(sound.mu);
        const auto t0 = sound.times.front();
        std::vector<double> late;
        for (const auto& t : sound.times) {
            const auto since = t - t0;
            const auto gridPoint = since / period * period;
            late.push_back(std::chrono::duration<double, std::micro>(since - gridPoint).count());
        }
        auto meanOf = [&](std::size_t from, std::size_t n) {
            double sum = 0;
            for (std::size_t i = from; i < from + n; ++i)
                sum += late[i];
            return sum / static_cast<double>(n);
        };
        maxLate = *std::max_element(late.begin(), late.end());
        meanLate = meanOf(0, clicks);
        drift = meanOf(clicks - 10, 10) - meanOf(0, 10);
        dropped = static_cast<double>((sound.times.back() - t0) / period + 1) -
                  static_cast<double>(clicks);
    }
    state.counters["max_late_us"] = maxLate;
    state.counters["mean_late_us"] = meanLate;
    state.counters["drift_us"] = drift;
    state.counters["dropped_ticks"] = dropped;
}
BENCHMARK(BM_MetronomeGrid)->Arg(60)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
