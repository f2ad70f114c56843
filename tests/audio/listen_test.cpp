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
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace corvanta;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t kNotes = 8;
constexpr std::int64_t kTempo = 120;
constexpr double kBeatSeconds = 0.5; // an eighth note and an eighth rest

// A score and the times, in seconds from its first note, at which its notes must be heard.
struct Score
{
    song::SongPtr song;
    std::vector<double> times;
};

// Two bars of eighth notes, each followed by an eighth rest, so that every note has faded
// before the next one strikes and its onset stands out.

song::SongPtr scale()
{
    song::Track t = song::defaultTrack();
    for (std::size_t m = 0; m < kNotes / 4; ++m) {
        song::MeasureData measure;
        measure.Number = static_cast<std::int64_t>(m) + 1;
        measure.Numerator = 4;
        measure.Denominator = 4;
        for (int b = 0; b < 4; ++b) {
            song::BeatData beat;
            beat.Duration = 480;
            song::NoteData note;
            note.String = 2;
            note.Fret = static_cast<std::int64_t>(1 + 2 * (4 * m + static_cast<std::size_t>(b)));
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

Score scaleScore()
{
    Score score{scale(), {}};
    for (std::size_t k = 0; k < kNotes; ++k)
        score.times.push_back(static_cast<double>(k) * kBeatSeconds);
    return score;
}

// A 2/4 measure where track `voice` strikes one eighth note on half `half` (0 or 1) and rests
// otherwise.
song::MeasureData halfMeasure(int half, std::int64_t fret)
{
    song::MeasureData m;
    m.Numerator = 2;
    m.Denominator = 4;
    auto beat = [](std::int64_t duration, std::optional<std::int64_t> f) {
        song::BeatData b;
        b.Duration = duration;
        if (f) {
            song::NoteData n;
            n.String = 2;
            n.Fret = *f;
            b.Notes.push_back(n);
        }
        return b;
    };
    if (half == 1)
        m.Beats.push_back(beat(960, std::nullopt));
    m.Beats.push_back(beat(480, fret));
    m.Beats.push_back(beat(480, std::nullopt));
    if (half == 0)
        m.Beats.push_back(beat(960, std::nullopt));
    return m;
}

// What a new user tries first: two tracks in different rhythms (the second strikes between the
// first's notes), a repeat with two endings, and a tempo change to half speed on the second
// ending. Measures 1 2 1 3, each 1 s at 120, the last 2 s at 60.
Score roadScore()
{
    song::Track lead = song::defaultTrack();
    song::Track second = song::defaultTrack();
    for (int m = 0; m < 3; ++m) {
        lead.Measures.push_back(halfMeasure(0, 1 + 4 * m));
        second.Measures.push_back(halfMeasure(1, 3 + 4 * m));
    }
    for (song::Track* t : {&lead, &second}) {
        for (std::size_t m = 0; m < 3; ++m)
            t->Measures[m].Number = static_cast<std::int64_t>(m) + 1;
        t->Measures[0].RepeatOpen = true;
        t->Measures[1].RepeatClose = 2;
        t->Measures[1].RepeatAlternative = 1;
        t->Measures[2].RepeatAlternative = 2;
    }
    auto s = std::make_shared<song::Song>();
    s->Tempo = kTempo;
    s->Tracks = {lead, second};
    s->TempoChanges = {{2, 0, 60.0}};
    return {s, {0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 4.0}};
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
    in.read(reinterpret_cast<char*>(v.data()),
            static_cast<std::streamsize>(v.size() * sizeof(float)));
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

namespace {

// What one playing of the score sounded like.
struct Take
{
    std::string failure; // empty when the device opened and the run completed
    std::size_t published = 0;
    std::vector<std::size_t> onsetFrames;
    std::vector<double> errors; // per onset, seconds from the score after the common latency
    double latency = 0, median = 0, worst = 0;
    float peak = 0;
    double deviceRate = 0;
    std::string timeline; // onsets and publications on the wall clock, for failure messages

    bool good() const
    {
        return failure.empty() && published == kNotes && onsetFrames.size() == kNotes &&
               peak > 0.02f && peak < 0.99f && median < 0.005 && worst < 0.100;
    }
};

Take playOnce(const std::string& file, const Score& score)
{
    Take take;
    std::remove(file.c_str());
    core::EventBus bus;
    audio::AudioPlayer engine(std::make_unique<audio::SdlOutput>(64));
    const song::SongPtr song = score.song;
    const core::SongInfo info = infoOf(*song);
    auto installed = audio::InitDefaultPlayback(
        bus, engine,
        [&info]() -> core::SongInfoPtr { return std::make_shared<const core::SongInfo>(info); },
        audio::builtinSoundFont());
    if (!installed.ok()) {
        take.failure = "no disk audio device: " + installed.error().text();
        return take;
    }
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
    {
        playback::Playback player(bus);
        player.StartFrom(song, 0, 0);
        std::unique_lock lock(mu);
        if (!done.wait_for(lock, std::chrono::seconds(10), [&] { return finished; }))
            take.failure = "the score did not finish playing";
    }
    if (!engine.WaitIdle(std::chrono::seconds(5)))
        take.failure = "sounds still playing 5 s after the end";
    tracing = false;
    sampler.join();

    const std::vector<float> audio = readFloats(file);
    std::remove(file.c_str());
    take.published = noteTimes.size();
    for (float v : audio)
        take.peak = std::max(take.peak, std::abs(v));
    take.onsetFrames = onsets(audio);
    take.deviceRate = trace.points.back().second / trace.points.back().first;
    take.timeline = "onsets at (wall ms):";
    for (std::size_t f : take.onsetFrames)
        take.timeline += " " + std::to_string(trace.wallAt(static_cast<double>(f)) * 1e3);
    take.timeline += "; notes published at:";
    for (double t : noteTimes)
        take.timeline += " " + std::to_string(t * 1e3);
    if (take.onsetFrames.size() != kNotes || noteTimes.empty())
        return take;

    // Each onset is placed on the wall clock through the device's own frame clock and set
    // against the score's time for that note, counted from the first note's publication. What
    // is common to all notes (the output latency) is taken out as the median offset.
    std::vector<double> offsets;
    for (std::size_t k = 0; k < kNotes; ++k)
        offsets.push_back(trace.wallAt(static_cast<double>(take.onsetFrames[k])) - noteTimes[0] -
                          score.times[k]);
    std::vector<double> sorted = offsets;
    std::sort(sorted.begin(), sorted.end());
    take.latency = (sorted[kNotes / 2 - 1] + sorted[kNotes / 2]) / 2;
    for (double o : offsets)
        take.errors.push_back(o - take.latency);
    std::vector<double> magnitudes;
    for (double e : take.errors)
        magnitudes.push_back(std::abs(e));
    std::sort(magnitudes.begin(), magnitudes.end());
    take.median = (magnitudes[kNotes / 2 - 1] + magnitudes[kNotes / 2]) / 2;
    take.worst = magnitudes.back();
    return take;
}

} // namespace

// On a quiet machine every onset lands within 5 ms of the score. On a busy one the scheduler
// now and then holds the sequencer, a render worker or the disk driver's thread for tens of
// milliseconds, so a take passes when all eight notes are heard once each, nothing clips, the
// typical (median) error is within 5 ms and no note is off by 100 ms; and the score is played
// up to three times before the test gives up. A real fault (a lost or doubled note, clipping,
// notes out of step) fails every take.
namespace {

// Plays `score` up to three times until a take is good, and checks the last take.
void listen(const Score& score)
{
    if (kSanitized)
        GTEST_SKIP() << "timing is not meaningful in a sanitizer build";
    // One file per process: CTest runs the listening tests side by side.
    const std::string file =
        ::testing::TempDir() + "corvanta_listen_" + std::to_string(::getpid()) + ".raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    // A 64-frame device buffer written every millisecond: the disk driver's pace is the device
    // clock here, and a short period keeps its steps small.
    ::setenv("SDL_DISKAUDIODELAY", "1", 1);

    Take take;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        take = playOnce(file, score);
        if (take.failure.starts_with("no disk audio device"))
            GTEST_SKIP() << take.failure;
        std::printf("take %d: %zu onsets; output latency %.2f ms; median onset error %.2f ms, "
                    "worst %.2f ms; peak %.3f; device ran at %.0f frames/s\n",
                    attempt, take.onsetFrames.size(), take.latency * 1e3, take.median * 1e3,
                    take.worst * 1e3, take.peak, take.deviceRate);
        if (take.good())
            break;
        std::printf("  %s\n", take.timeline.c_str());
    }
    EXPECT_EQ(take.failure, "");
    EXPECT_EQ(take.published, kNotes);
    ASSERT_EQ(take.onsetFrames.size(), kNotes) << take.timeline;
    EXPECT_GT(take.peak, 0.02f);
    EXPECT_LT(take.peak, 0.99f) << "clipped";
    for (std::size_t k = 0; k < kNotes; ++k)
        EXPECT_LT(std::abs(take.errors[k]), 0.100) << "note " << k << "; " << take.timeline;
    EXPECT_LT(take.median, 0.005) << take.timeline;
}

} // namespace

TEST(Listen, ScorePlaysInTimeWithoutClipping)
{
    listen(scaleScore());
}

// Two tracks in different rhythms, a repeat with endings and a tempo change, heard at the times
// a musician would play them.
TEST(Listen, TracksRepeatsAndTempoChangesAreHeardAtTheirTimes)
{
    listen(roadScore());
}
