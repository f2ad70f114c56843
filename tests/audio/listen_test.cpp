// Plays a short score through the program's own path (sequencer -> bus -> default voice ->
// engine -> SDL) into SDL's disk driver, then reads the written audio back and checks it by
// numbers: one onset per note, at the score's times, and no clipping.
#include "audio/audio_player.h"
#include "audio/builtin_soundfont.h"
#include "audio/default_voice.h"
#include "audio/sdl_output.h"
#include "core/event_bus.h"
#include "playback/playback.h"
#include "song/song.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

using namespace corvanta;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kNotes = 8;
constexpr std::int64_t kTempo = 120;
constexpr double kBeatSeconds = 0.5; // an eighth note and an eighth rest

// Two bars of eighth notes, each followed by an eighth rest, so that every note has faded
// before the next one strikes and its onset stands out.

song::SongPtr scale()
{
    song::Track t = song::defaultTrack();
    for (int m = 0; m < kNotes / 4; ++m) {
        song::MeasureData measure;
        measure.Number = m + 1;
        measure.Numerator = 4;
        measure.Denominator = 4;
        for (int b = 0; b < 4; ++b) {
            song::BeatData beat;
            beat.Duration = 480;
            song::NoteData note;
            note.String = 2;
            note.Fret = 1 + 2 * (4 * m + b);
            beat.Notes.push_back(note);
            measure.Beats.push_back(beat);
            song::BeatData rest;
            rest.Duration = 480;
            measure.Beats.push_back(rest);
        }
        t.Measures.push_back(measure);
    }
    auto s = std::make_shared<song::Song>();
    s->Tempo = kTempo;
    s->Tracks.push_back(t);
    return s;
}

core::SongInfo infoOf(const song::Song& s)
{
    core::SongInfo info;
    info.Tempo = s.Tempo;
    for (const auto& t : s.Tracks) {
        info.TrackNames.push_back(t.Name);
        info.TrackTunings.push_back(t.TuningMIDI);
    }
    return info;
}

// The device's clock against the wall clock: (seconds since start, frames mixed), sampled.
struct ClockTrace
{
    std::vector<std::pair<double, double>> points;

    // Wall time at which `frame` was mixed, interpolated between samples.
    double wallAt(double frame) const
    {
        auto it = std::lower_bound(points.begin(), points.end(), frame,
                                   [](const auto& p, double f) { return p.second < f; });
        if (it == points.begin())
            return it->first;
        if (it == points.end())
            return points.back().first;
        const auto& [t1, f1] = *it;
        const auto& [t0, f0] = *(it - 1);
        return f1 == f0 ? t0 : t0 + (t1 - t0) * (frame - f0) / (f1 - f0);
    }
};

std::vector<float> readFloats(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const auto bytes = static_cast<std::size_t>(in.tellg());
    std::vector<float> v(bytes / sizeof(float));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(v.size() * sizeof(float)));
    return v;
}

// Note onsets. A struck string takes a few milliseconds to reach full level, so a 64-frame
// window (1.45 ms) counts as the start of a note when it stands at least three times above the
// level 15 to 45 ms earlier and the sound that follows is loud; onsets are 200 ms apart at least.
std::vector<std::size_t> onsets(const std::vector<float>& stereo)
{
    constexpr std::size_t w = 64;
    const std::size_t windows = stereo.size() / 2 / w;
    std::vector<double> level(windows);
    for (std::size_t i = 0; i < windows; ++i) {
        double e = 0;
        for (std::size_t f = i * w; f < (i + 1) * w; ++f)
            e += static_cast<double>(stereo[2 * f]) * stereo[2 * f] +
                 static_cast<double>(stereo[2 * f + 1]) * stereo[2 * f + 1];
        level[i] = std::sqrt(e / (2 * w));
    }
    std::vector<std::size_t> found;
    for (std::size_t i = 31; i + 10 < windows; ++i) {
        double before = 0;
        for (std::size_t j = i - 31; j < i - 10; ++j)
            before = std::max(before, level[j]);
        const double after = *std::max_element(level.begin() + static_cast<long>(i),
                                                level.begin() + static_cast<long>(i + 10));
        if (level[i] > 3.0 * before && after > 0.005 &&
            (found.empty() || i * w - found.back() > 8820))
            found.push_back(i * w);
    }
    return found;
}

} // namespace

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

TEST(Listen, ScorePlaysInTimeWithoutClipping)
{
    if (kSanitized)
        GTEST_SKIP() << "timing is not meaningful in a sanitizer build";
    const std::string file = ::testing::TempDir() + "corvanta_listen.raw";
    std::remove(file.c_str());
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    // A 64-frame device buffer written every millisecond: the disk driver's pace is the device
    // clock here, and a short period keeps its steps small.
    ::setenv("SDL_DISKAUDIODELAY", "1", 1);

    core::EventBus bus;
    audio::audioPlayer engine(std::make_unique<audio::SdlOutput>(64));
    const song::SongPtr song = scale();
    const core::SongInfo info = infoOf(*song);
    auto installed = audio::InitDefaultPlayback(
        bus, engine, [&info]() -> std::optional<core::SongInfo> { return info; },
        audio::builtinSoundFont());
    if (!installed.ok())
        GTEST_SKIP() << "no disk audio device: " << installed.error().text();
    engine.WaitIdle(std::chrono::seconds(5)); // let the synthesiser pool fill

    const auto start = Clock::now();
    const auto since = [start] {
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    ClockTrace trace;
    std::atomic<bool> tracing{true};
    std::thread sampler([&] {
        while (tracing) {
            trace.points.emplace_back(since(), static_cast<double>(engine.mixer().framesMixed()));
            std::this_thread::sleep_for(std::chrono::microseconds(250));
        }
    });

    std::vector<double> noteTimes; // when the sequencer published each note
    std::mutex mu;                 // guards noteTimes and finished
    std::condition_variable done;
    bool finished = false;
    bus.On("note", [&](const core::EventData&) {
        std::lock_guard lock(mu);
        noteTimes.push_back(since());
    });
    bus.On("playback.stop", [&](const core::EventData&) {
        std::lock_guard lock(mu);
        finished = true;
        done.notify_all();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // some silence first
    playback::Playback player(bus);
    player.StartFrom(song, 0, 0);
    {
        std::unique_lock lock(mu);
        ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(10), [&] { return finished; }));
    }
    player.WaitForWorkers();
    ASSERT_TRUE(engine.WaitIdle(std::chrono::seconds(5)));
    tracing = false;
    sampler.join();

    const std::vector<float> audio = readFloats(file);
    std::remove(file.c_str());
    ASSERT_EQ(noteTimes.size(), static_cast<std::size_t>(kNotes));
    ASSERT_GT(audio.size(), 2u * 44100);

    float peak = 0;
    for (float v : audio)
        peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.02f);
    EXPECT_LT(peak, 0.99f) << "clipped";

    const auto found = onsets(audio);
    ASSERT_EQ(found.size(), static_cast<std::size_t>(kNotes));
    // Each onset, placed on the wall clock through the device's own frame clock, against the
    // score's time for that note (the first onset sets the common latency). On a quiet machine
    // every onset lands within 5 ms. On a busy one the scheduler now and then holds the
    // sequencer, a render worker or the disk driver's thread for tens of milliseconds, so the
    // typical (median) error must stay within 5 ms and no note may be off by 100 ms or more.
    const double first = trace.wallAt(static_cast<double>(found[0]));
    std::vector<double> errors;
    for (int k = 0; k < kNotes; ++k) {
        const double heard = trace.wallAt(static_cast<double>(found[k])) - first;
        const double scored = k * kBeatSeconds;
        const double error = heard - scored;
        errors.push_back(std::abs(error));
        std::printf("note %d: published %+.2f ms, heard %+.2f ms from the score\n", k,
                    (noteTimes[k] - noteTimes[0] - scored) * 1e3, error * 1e3);
        EXPECT_LT(std::abs(error), 0.100) << "note " << k;
    }
    std::sort(errors.begin(), errors.end());
    const double median = (errors[kNotes / 2 - 1] + errors[kNotes / 2]) / 2;
    const double worst = errors.back();
    EXPECT_LT(median, 0.005);
    std::printf("latency of the first note %.2f ms; median onset error %.2f ms, worst %.2f ms; "
                "peak %.3f; device ran at %.0f frames/s\n",
                (first - noteTimes[0]) * 1e3, median * 1e3, worst * 1e3, peak,
                trace.points.back().second / trace.points.back().first);
}
