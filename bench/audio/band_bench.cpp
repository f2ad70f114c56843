// The band's costs: loading the General MIDI SoundFont, playing a four-track song with drums in
// real time, exporting it, and a drum note's way to the mixer.

#include "audio/audio_player.h"
#include "audio/band_sound.h"
#include "audio/builtin_soundfont.h"
#include "audio/capture_output.h"
#include "audio/default_voice.h"
#include "audio/song_export.h"
#include "audio/sound_font.h"
#include "bench_stats.h"
#include "core/event_bus.h"
#include "playback/playback.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

using namespace corvanta;
using Clock = std::chrono::steady_clock;

namespace {

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Resident memory of the process in megabytes.
double residentMb()
{
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

bool haveGeneralMidi()
{
    return std::ifstream(audio::kSystemGeneralMidiSoundFont).good();
}

song::NoteData note(std::int64_t string, std::int64_t fret, std::int64_t drum = -1)
{
    song::NoteData n;
    n.String = string;
    n.Fret = fret;
    n.Drum = drum;
    return n;
}

song::BeatData beat(std::int64_t ticks, std::vector<song::NoteData> notes)
{
    song::BeatData b;
    b.Duration = ticks;
    b.Notes = std::move(notes);
    return b;
}

// A rock song of `bars` bars at 120 BPM: power chords in eighths, a lead line in quarters, the
// bass in eighths, and the drums in eighths (hi-hat on each, kick and snare alternating on the
// beats): about 26 notes a second.
song::Song rockSong(int bars)
{
    song::Song s;
    s.Title = "Rock";
    s.Tempo = 120;
    s.TimeSignature = "4/4";
    auto track = [&](const char* name, std::vector<std::int64_t> tuning, song::TrackInstrument ins,
                     auto fill) {
        song::Track t;
        t.Name = name;
        t.TuningMIDI = std::move(tuning);
        t.Instrument = ins;
        for (int m = 0; m < bars; ++m) {
            song::MeasureData md;
            md.Number = m + 1;
            md.Numerator = 4;
            md.Denominator = 4;
            fill(md, m);
            t.Measures.push_back(std::move(md));
        }
        s.Tracks.push_back(std::move(t));
    };
    const std::vector<std::int64_t> guitar = {64, 59, 55, 50, 45, 40};
    track("Rhythm", guitar, {30, 0, false, 100, 40}, [](song::MeasureData& md, int m) {
        for (int i = 0; i < 8; ++i)
            md.Beats.push_back(beat(480, {note(4, 2 + m % 3), note(5, 2 + m % 3), note(6, m % 3)}));
    });
    track("Lead", guitar, {29, 0, false, 100, 90}, [](song::MeasureData& md, int m) {
        for (int i = 0; i < 4; ++i)
            md.Beats.push_back(beat(960, {note(2, 5 + (i + m) % 5)}));
    });
    track("Bass", {43, 38, 33, 28}, {33, 0, false, 110, 64}, [](song::MeasureData& md, int m) {
        for (int i = 0; i < 8; ++i)
            md.Beats.push_back(beat(480, {note(4, m % 3)}));
    });
    track("Drums", std::vector<std::int64_t>(6, 0), {0, 0, true, 110, 64},
          [](song::MeasureData& md, int) {
              for (int i = 0; i < 8; ++i) {
                  std::vector<song::NoteData> hits = {note(1, 42, 42)};
                  if (i % 2 == 0)
                      hits.push_back(note(2, i % 4 == 0 ? 36 : 38, i % 4 == 0 ? 36 : 38));
                  md.Beats.push_back(beat(480, hits));
              }
          });
    return s;
}

} // namespace

// Parsing the General MIDI SoundFont and readying its first synthesiser, with the memory it
// keeps (the file's bytes plus FluidSynth's copy of the samples).
void BM_GeneralMidiLoad(benchmark::State& state)
{
    if (!haveGeneralMidi()) {
        state.SkipWithError("no General MIDI SoundFont installed");
        return;
    }
    double mb = 0;
    for (auto _ : state) {
        const double before = residentMb();
        auto font = audio::loadBandSoundFont("");
        benchmark::DoNotOptimize(font.font);
        mb = residentMb() - before;
        if (!font.font || font.name != audio::kSystemGeneralMidiSoundFont)
            state.SkipWithError("the General MIDI SoundFont did not load");
    }
    state.counters["resident_mb"] = mb;
}
BENCHMARK(BM_GeneralMidiLoad)->Unit(benchmark::kMillisecond)->Iterations(2);

// The four-track song played by the sequencer through the default voice and the engine, with
// the output pulled at the device's pace (512 frames every 11.6 ms): the share of one core the
// whole process uses while it plays.
void BM_FourTrackSongInRealTime(benchmark::State& state)
{
    if (!haveGeneralMidi()) {
        state.SkipWithError("no General MIDI SoundFont installed");
        return;
    }
    auto capture = std::make_unique<audio::CaptureOutput>();
    audio::CaptureOutput* out = capture.get();
    audio::AudioPlayer engine(std::move(capture));
    core::EventBus bus;
    const auto song = std::make_shared<const song::Song>(rockSong(5)); // 10 s
    auto info = std::make_shared<core::SongInfo>();
    info->Tempo = 120;
    for (const auto& t : song->Tracks)
        info->TrackTunings.push_back(t.TuningMIDI);
    if (!audio::InitDefaultPlayback(
             bus, engine, [info] { return info; }, audio::builtinSoundFont())
             .ok()) {
        state.SkipWithError("the default voice did not start");
        return;
    }
    const auto loaded = audio::BandSoundLoader::load(engine, "");
    if (loaded.loaded.empty()) {
        state.SkipWithError("the General MIDI SoundFont did not load");
        return;
    }
    engine.WaitIdle(std::chrono::seconds(60)); // the synthesiser pool
    playback::Playback player(bus);
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::thread device([&] {
            auto next = Clock::now();
            while (!stop.load()) {
                next += std::chrono::microseconds(11610);
                std::this_thread::sleep_until(next);
                out->Pull(512, std::chrono::milliseconds(0));
                out->clear();
            }
        });
        const double c0 = processCpuSeconds();
        const auto t0 = Clock::now();
        player.StartFrom(song, 0, 0);
        player.WaitForWorkers();
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        const double cpu = processCpuSeconds() - c0;
        stop = true;
        device.join();
        state.counters["cpu_share_of_one_core"] = cpu / wall;
        state.counters["song_seconds"] = wall;
    }
    engine.StopAllNotes();
    engine.WaitIdle(std::chrono::seconds(5));
}
BENCHMARK(BM_FourTrackSongInRealTime)->Unit(benchmark::kMillisecond)->Iterations(1);

// Export of the four-track song (60 s): how many seconds of audio one second of rendering
// makes.
void BM_ExportFourTrackSong(benchmark::State& state)
{
    if (!haveGeneralMidi()) {
        state.SkipWithError("no General MIDI SoundFont installed");
        return;
    }
    auto font = audio::loadBandSoundFont("");
    const song::Song song = rockSong(30);
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const double c0 = processCpuSeconds();
        auto frames = audio::renderSong(song, *font.font, {});
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        const double cpu = processCpuSeconds() - c0;
        const double seconds = static_cast<double>(frames->size() / 2) / 44100.0;
        state.counters["times_real_time"] = seconds / wall;
        state.counters["times_real_time_per_core"] = seconds / cpu;
    }
}
BENCHMARK(BM_ExportFourTrackSong)->Unit(benchmark::kMillisecond)->Iterations(1);

// From PlayVoice of a drum hit on the General MIDI kit, due now, to its stream being in the
// mixer.
void BM_DrumNoteToMixer(benchmark::State& state)
{
    if (!haveGeneralMidi()) {
        state.SkipWithError("no General MIDI SoundFont installed");
        return;
    }
    auto capture = std::make_unique<audio::CaptureOutput>();
    audio::CaptureOutput* out = capture.get();
    audio::AudioPlayer engine(std::move(capture));
    if (audio::BandSoundLoader::load(engine, "").loaded.empty()) {
        state.SkipWithError("the General MIDI SoundFont did not load");
        return;
    }
    engine.WaitIdle(std::chrono::seconds(60));
    audio::NoteRequest hit;
    hit.key = 38;
    hit.velocity = 0.8;
    hit.durationMs = 250;
    hit.sound.percussion = true;
    std::vector<double> micros;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        engine.PlayVoice(hit);
        while (engine.mixer().activeStreams() == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        const std::chrono::duration<double> dt = Clock::now() - t0;
        state.SetIterationTime(dt.count());
        micros.push_back(dt.count() * 1e6);
        state.PauseTiming();
        engine.StopAllNotes();
        out->Pull(64);
        out->clear();
        engine.WaitIdle(std::chrono::seconds(5));
        state.ResumeTiming();
    }
    state.counters["median_us"] = bench::percentile(micros, 0.5);
    state.counters["p95_us"] = bench::percentile(micros, 0.95);
}
BENCHMARK(BM_DrumNoteToMixer)->UseManualTime()->Iterations(100);
