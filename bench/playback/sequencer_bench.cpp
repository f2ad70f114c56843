#include "playback/payloads.h"
#include "playback/playback.h"

#include "bench_stats.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace corvanta;
using namespace corvanta::playback;
using Steady = std::chrono::steady_clock;

using corvanta::bench::percentile;

namespace {

song::SongPtr quarterNoteSong(int beats, std::int64_t tempo)
{
    auto s = std::make_shared<song::Song>();
    s->Tempo = tempo;
    song::Track t = song::defaultTrack();
    for (int i = 0; i < beats; i += 4) {
        song::MeasureData m;
        m.Numerator = 4;
        m.Denominator = 4;
        for (int k = 0; k < 4 && i + k < beats; ++k) {
            song::BeatData b;
            b.Duration = 960;
            song::NoteData n;
            n.String = 1;
            n.Fret = k;
            b.Notes.push_back(n);
            m.Beats.push_back(b);
        }
        t.Measures.push_back(m);
    }
    s->Tracks.push_back(std::move(t));
    return s;
}

void busyWait(std::chrono::nanoseconds d)
{
    const auto until = Steady::now() + d;
    while (Steady::now() < until) {
    }
}

} // namespace

// A 300-beat song at 300 BPM on the real clock, with listeners that spend 2 ms on every beat.
// Lateness is how long after its place on the run's timeline (the first beat plus k beat
// lengths) beat k was published; drift is how late the end of the song came.
void BM_SequencerTimingUnderSlowHandlers(benchmark::State& state)
{
    const int beats = static_cast<int>(state.range(0));
    const std::int64_t bpm = state.range(1);
    const auto handlerCost = std::chrono::microseconds(state.range(2));
    const auto song = quarterNoteSong(beats, bpm);
    const std::chrono::nanoseconds beatLength(960 * tickNanoseconds(bpm));

    for (auto _ : state) {
        core::EventBus bus;
        std::mutex mu; // guards beatTimes and endTime, written on the worker
        std::vector<Steady::time_point> beatTimes;
        Steady::time_point endTime{};
        beatTimes.reserve(static_cast<std::size_t>(beats));
        bus.On(std::string(kBeatEvent), [&](const core::EventData&) {
            const auto now = Steady::now();
            std::lock_guard lock(mu);
            beatTimes.push_back(now);
        });
        bus.On(std::string(kBeatInMeasureEvent),
               [&](const core::EventData&) { busyWait(handlerCost); });
        bus.On(std::string(kPlaybackStopEvent), [&](const core::EventData&) {
            const auto now = Steady::now();
            std::lock_guard lock(mu);
            endTime = now;
        });

        Playback playback(bus);
        playback.StartFrom(song, 0, 0);
        playback.WaitForWorkers();

        std::lock_guard lock(mu);
        std::vector<double> lateUs;
        for (std::size_t k = 0; k < beatTimes.size(); ++k) {
            const auto due = beatTimes.front() + static_cast<std::int64_t>(k) * beatLength;
            lateUs.push_back(std::chrono::duration<double, std::micro>(beatTimes[k] - due).count());
        }
        const auto dueEnd = beatTimes.front() + static_cast<std::int64_t>(beats) * beatLength;
        state.counters["beats"] = static_cast<double>(beatTimes.size());
        state.counters["drift_ms"] =
            std::chrono::duration<double, std::milli>(endTime - dueEnd).count();
        state.counters["late_p50_us"] = percentile(lateUs, 0.50);
        state.counters["late_p99_us"] = percentile(lateUs, 0.99);
        state.counters["late_max_us"] = percentile(lateUs, 1.0);
    }
}
// The second case, without handler cost, is a control: on a busy machine a thread that spins
// on the CPU is woken later afterwards, and the control shows how much of the lateness that is.
BENCHMARK(BM_SequencerTimingUnderSlowHandlers)
    ->Args({300, 300, 2000})
    ->Args({100, 600, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// The machine's own wake-up lateness: plain sleeps to absolute deadlines, 20 ms apart, with
// nothing else going on. It is the floor under the sequencer's lateness on the same machine.
void BM_PlainSleepUntilLateness(benchmark::State& state)
{
    const int waits = static_cast<int>(state.range(0));
    const std::chrono::milliseconds step(20);
    for (auto _ : state) {
        std::vector<double> lateUs;
        const auto origin = Steady::now();
        for (int k = 1; k <= waits; ++k) {
            const auto due = origin + k * step;
            std::this_thread::sleep_until(due);
            lateUs.push_back(
                std::chrono::duration<double, std::micro>(Steady::now() - due).count());
        }
        state.counters["late_p50_us"] = percentile(lateUs, 0.50);
        state.counters["late_p99_us"] = percentile(lateUs, 0.99);
        state.counters["late_max_us"] = percentile(lateUs, 1.0);
    }
}
BENCHMARK(BM_PlainSleepUntilLateness)->Arg(300)->Iterations(1)->Unit(benchmark::kSecond);
