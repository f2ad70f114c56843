#include "audio/audio_player.h"
#include "audio/builtin_soundfont.h"
#include "audio/capture_output.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

using corvanta::audio::AudioPlayer;
using corvanta::audio::builtinSoundFont;
using corvanta::audio::CaptureOutput;
using Clock = std::chrono::steady_clock;

namespace {

struct Engine
{
    Engine()
    {
        auto capture = std::make_unique<CaptureOutput>();
        out = capture.get();
        player = std::make_unique<AudioPlayer>(std::move(capture));
        if (!player->LoadSoundfontBytes(builtinSoundFont()).ok())
            std::abort();
        player->WaitIdle(std::chrono::seconds(5)); // let the synthesiser pool fill
    }

    // Stops whatever sounds and lets every worker end.
    void settle()
    {
        player->StopAllNotes();
        out->Pull(64);
        out->clear();
        player->WaitIdle(std::chrono::seconds(5));
    }

    // Pulls as fast as the workers render until every stream has played out.
    void drain()
    {
        while (player->mixer().activeStreams() > 0) {
            out->Pull(1024);
            out->clear();
        }
        player->WaitIdle(std::chrono::seconds(5));
    }

    CaptureOutput* out;
    std::unique_ptr<AudioPlayer> player;
};

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

} // namespace

// Time from PlayNote until the note's first frames are in the mixer, ready for the next device
// period. Streaming makes it independent of the note's length.
void BM_NoteLatency(benchmark::State& state)
{
    Engine e;
    const std::int64_t ms = state.range(0);
    std::vector<double> micros;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        e.player->PlayNote(60, 0.78, ms);
        // Polling leaves the processor to the render worker; it adds at most 20 µs.
        while (e.player->mixer().activeStreams() == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        const std::chrono::duration<double> dt = Clock::now() - t0;
        state.SetIterationTime(dt.count());
        micros.push_back(dt.count() * 1e6);
        state.PauseTiming();
        e.settle();
        state.ResumeTiming();
    }
    state.counters["median_us"] = percentile(micros, 0.5);
    state.counters["p95_us"] = percentile(micros, 0.95);
}
BENCHMARK(BM_NoteLatency)->Arg(100)->Arg(1500)->Arg(5000)->UseManualTime()->Iterations(200);

// Processor time of the whole process per 1.5 s note (2 s with its tail), rendered, mixed and
// pulled as fast as possible.
void BM_NoteCpu(benchmark::State& state)
{
    Engine e;
    double cpu = 0;
    for (auto _ : state) {
        const double c0 = processCpuSeconds();
        e.player->PlayNote(60, 0.78, 1500);
        while (e.player->mixer().activeStreams() == 0)
            std::this_thread::yield();
        e.drain();
        cpu += processCpuSeconds() - c0;
    }
    state.counters["cpu_ms_per_note"] = cpu * 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_NoteCpu)->Unit(benchmark::kMillisecond)->Iterations(20);

// 64 notes of 1.5 s (2 s with tails) started at once: processor time against the 2 s of audio
// they make (below 1 means faster than real time on one core), and the latency of the last
// note to reach the mixer.
void BM_SixtyFourNotesAtOnce(benchmark::State& state)
{
    Engine e;
    double cpu = 0;
    double lastLatency = 0;
    for (auto _ : state) {
        const double c0 = processCpuSeconds();
        const auto t0 = Clock::now();
        for (int i = 0; i < 64; ++i)
            e.player->PlayNote(36 + i, 0.78, 1500);
        while (e.player->mixer().activeStreams() < 64)
            std::this_thread::yield();
        lastLatency += std::chrono::duration<double>(Clock::now() - t0).count();
        e.drain();
        cpu += processCpuSeconds() - c0;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["cpu_s_per_2s_of_audio"] = cpu / n;
    state.counters["realtime_factor"] = (cpu / n) / 2.0;
    state.counters["last_note_latency_ms"] = lastLatency * 1e3 / n;
}
BENCHMARK(BM_SixtyFourNotesAtOnce)->Unit(benchmark::kMillisecond)->Iterations(5);
