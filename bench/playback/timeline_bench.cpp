#include "playback/payloads.h"
#include "playback/playback.h"
#include "playback/road_map.h"
#include "playback/tempo_map.h"
#include "playback/timeline.h"
#include "song/gp_file.h"

#include "bench_stats.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

using namespace corvanta;
using namespace corvanta::playback;
using Steady = std::chrono::steady_clock;

using corvanta::bench::percentile;

namespace {

namespace fs = std::filesystem;

std::int64_t beatCount(const song::Song& s)
{
    std::int64_t n = 0;
    for (const auto& t : s.Tracks)
        for (const auto& m : t.Measures)
            n += static_cast<std::int64_t>(m.Beats.size());
    return n;
}

// The corpus file with the most beats over all its tracks, with its name.
std::pair<std::shared_ptr<const song::Song>, std::string> largestCorpusSong()
{
    std::shared_ptr<const song::Song> best;
    std::string name;
    const fs::path dir = fs::path(CORVANTA_SHARED_DIR) / "corpus";
    if (!fs::is_directory(dir))
        return {};
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".md" ||
            entry.path().extension() == ".jsonl")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
        auto parsed = song::parseGPFile(bytes);
        if (!parsed.ok())
            continue;
        if (!best || beatCount(*parsed) > beatCount(*best)) {
            best = std::make_shared<const song::Song>(std::move(*parsed));
            name = entry.path().filename().string();
        }
    }
    return {best, name};
}

// `tracks` tracks of sixteenth notes, one note each, over `measures` measures of 4/4.
song::SongPtr sixteenthsSong(int tracks, int measures, std::int64_t tempo)
{
    auto s = std::make_shared<song::Song>();
    s->Tempo = tempo;
    for (int t = 0; t < tracks; ++t) {
        song::Track track = song::defaultTrack();
        for (int i = 0; i < measures; ++i) {
            song::MeasureData m;
            m.Numerator = 4;
            m.Denominator = 4;
            for (int k = 0; k < 16; ++k) {
                song::BeatData b;
                b.Duration = 240;
                song::NoteData n;
                n.String = 1 + (k + t) % 6;
                n.Fret = k % 12;
                b.Notes.push_back(n);
                m.Beats.push_back(b);
            }
            track.Measures.push_back(std::move(m));
        }
        s->Tracks.push_back(std::move(track));
    }
    return s;
}

} // namespace

// Everything a run builds before its first event (road map, tempo map, timeline), for the corpus
// file with the most beats. The target is below 5 ms.
void BM_TimelineOfTheLargestCorpusFile(benchmark::State& state)
{
    static const auto largest = largestCorpusSong();
    if (!largest.first) {
        state.SkipWithError("corpus folder not found");
        return;
    }
    const song::Song& song = *largest.first;
    std::int64_t events = 0;
    for (auto _ : state) {
        const Timeline timeline(song, buildRoadMap(song), TempoMap(song, 0));
        benchmark::DoNotOptimize(timeline.end());
        events = timeline.beats();
    }
    state.SetLabel(largest.second);
    state.counters["tracks"] = static_cast<double>(song.Tracks.size());
    state.counters["beats_all_tracks"] = static_cast<double>(beatCount(song));
    state.counters["first_track_beats_played"] = static_cast<double>(events);
}
BENCHMARK(BM_TimelineOfTheLargestCorpusFile)->Unit(benchmark::kMillisecond);

// Per-beat lateness on the real clock with 8 tracks of sixteenth notes (a beat every 62.5 ms at
// 240 BPM, eight notes per beat), each note event taken by a listener that reads its payload.
// Lateness is how long after its place on the run's timeline (the first beat plus the schedule's
// offset) each beat was published. The target is p99 below 1 ms.
void BM_PerBeatLatenessEightTracksOfSixteenths(benchmark::State& state)
{
    const int measures = static_cast<int>(state.range(0));
    const std::int64_t bpm = 240;
    const auto song = sixteenthsSong(8, measures, bpm);
    const std::chrono::nanoseconds sixteenth(240 * tickNanoseconds(bpm));

    for (auto _ : state) {
        core::EventBus bus;
        std::mutex mu; // guards beatTimes, written on the worker
        std::vector<Steady::time_point> beatTimes;
        std::int64_t notes = 0;
        beatTimes.reserve(static_cast<std::size_t>(measures) * 16);
        bus.On(std::string(kBeatEvent), [&](const core::EventData&) {
            const auto now = Steady::now();
            std::lock_guard lock(mu);
            beatTimes.push_back(now);
        });
        bus.On(std::string(kNoteEvent),
               [&](const core::EventData& d) { notes += d->at("fret").asInt() >= 0 ? 1 : 0; });

        Playback playback(bus);
        playback.StartFrom(song, 0, 0);
        playback.WaitForWorkers();

        std::lock_guard lock(mu);
        std::vector<double> lateUs;
        for (std::size_t k = 0; k < beatTimes.size(); ++k) {
            const auto due = beatTimes.front() + static_cast<std::int64_t>(k) * sixteenth;
            lateUs.push_back(std::chrono::duration<double, std::micro>(beatTimes[k] - due).count());
        }
        state.counters["beats"] = static_cast<double>(beatTimes.size());
        state.counters["notes"] = static_cast<double>(notes);
        state.counters["late_p50_us"] = percentile(lateUs, 0.50);
        state.counters["late_p99_us"] = percentile(lateUs, 0.99);
        state.counters["late_max_us"] = percentile(lateUs, 1.0);
    }
}
BENCHMARK(BM_PerBeatLatenessEightTracksOfSixteenths)
    ->Arg(8)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
