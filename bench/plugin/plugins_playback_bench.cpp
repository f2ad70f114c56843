// Lateness of beats on the real clock with three Lua plugins subscribed to every playback event,
// against the same song without them.
#include "core/preferences.h"
#include "playback/payloads.h"
#include "playback/playback.h"
#include "plugin/host_services.h"
#include "plugin/manager.h"

#include "bench_stats.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <unistd.h>
#include <vector>

using namespace corvanta;
using Steady = std::chrono::steady_clock;

using corvanta::bench::percentile;

namespace {

namespace fs = std::filesystem;

song::SongPtr eighthNoteSong(int beats, std::int64_t tempo)
{
    auto s = std::make_shared<song::Song>();
    s->Tempo = tempo;
    song::Track t = song::defaultTrack();
    for (int i = 0; i < beats; i += 8) {
        song::MeasureData m;
        m.Numerator = 4;
        m.Denominator = 4;
        for (int k = 0; k < 8 && i + k < beats; ++k) {
            song::BeatData b;
            b.Duration = 480;
            for (int string = 1; string <= 3; ++string) {
                song::NoteData n;
                n.String = string;
                n.Fret = k;
                b.Notes.push_back(n);
            }
            m.Beats.push_back(b);
        }
        t.Measures.push_back(m);
    }
    s->Tracks.push_back(std::move(t));
    return s;
}

// A plugin that follows every playback event and keeps a little state, as a practice tool would.
const char* kScript = R"(
    local beats, notes, frets = 0, 0, {}
    plugin.on('beat', function(e) beats = e.beat_number end)
    plugin.on('beat.in_measure', function(e) frets = {} end)
    plugin.on('beat.metronome_pulse', function(e) local accent = (e.beat == 1) end)
    plugin.on('note', function(e) notes = notes + 1; frets[#frets + 1] = e.string .. '/' .. e.fret end)
)";

// A 300-beat song (eighth notes at 600 BPM, 15 s) on the real clock; range(0) is the number of
// plugins, each subscribed to every beat, note and pulse. Lateness is how long after its place
// on the run's timeline (the first beat plus k beat lengths) beat k was published.
void BM_BeatLatenessWithLuaPlugins(benchmark::State& state)
{
    const int plugins = static_cast<int>(state.range(0));
    const int beats = 300;
    const std::int64_t bpm = 600;
    const auto song = eighthNoteSong(beats, bpm);
    const std::chrono::nanoseconds beatLength(480 * playback::tickNanoseconds(bpm));

    std::string tmpl = (fs::temp_directory_path() / "corvanta-bench-XXXXXX").string();
    const fs::path root = ::mkdtemp(tmpl.data());
    for (int i = 0; i < plugins; ++i) {
        const fs::path dir = root / "plugins" / ("p" + std::to_string(i));
        fs::create_directories(dir);
        std::ofstream(dir / "plugin.toml") << "name = \"P" << i << "\"\nversion = \"1\"\n";
        std::ofstream(dir / "main.lua") << kScript;
    }
    std::FILE* saved = std::freopen("/dev/null", "w", stderr);
    (void)saved;

    for (auto _ : state) {
        core::EventBus bus;
        std::mutex mu; // guards beatTimes, written on the worker
        std::vector<Steady::time_point> beatTimes;
        bus.On(std::string(playback::kBeatEvent), [&](const core::EventData&) {
            const auto now = Steady::now();
            std::lock_guard lock(mu);
            beatTimes.push_back(now);
        });
        core::MemoryPreferences prefs;
        plugin::HostEnv env;
        env.bus = &bus;
        env.prefs = &prefs;
        env.configDir = root.string();
        plugin::Manager manager(bus, plugin::hostServicesFactory(env), (root / "plugins").string());
        manager.LoadAll();

        playback::Playback playback(bus);
        playback.StartFrom(song, 0, 0);
        playback.WaitForWorkers();
        manager.ShutdownAll();

        std::lock_guard lock(mu);
        std::vector<double> lateUs;
        for (std::size_t k = 0; k < beatTimes.size(); ++k) {
            const auto due = beatTimes.front() + static_cast<std::int64_t>(k) * beatLength;
            lateUs.push_back(std::chrono::duration<double, std::micro>(beatTimes[k] - due).count());
        }
        state.counters["beats"] = static_cast<double>(beatTimes.size());
        state.counters["late_p50_us"] = percentile(lateUs, 0.50);
        state.counters["late_p99_us"] = percentile(lateUs, 0.99);
        state.counters["late_max_us"] = percentile(lateUs, 1.0);
    }
    fs::remove_all(root);
}
BENCHMARK(BM_BeatLatenessWithLuaPlugins)->Arg(0)->Arg(3)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
