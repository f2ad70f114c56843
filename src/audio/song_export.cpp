/*
 * Turns a song into rendered audio and then into a WAV file. scheduleSong walks the playback
 * timeline and turns each note into a NoteRequest stamped with its starting output frame.
 * renderSong sizes the buffer from that schedule and the timeline's end, and splits the notes
 * across worker threads. Each worker renders into its own stereo buffer with synthesisers borrowed
 * from the SoundFont pool; the buffers are then summed and passed through the band limiter.
 * wavBytes quantises the float samples to 16-bit PCM behind a 44-byte header, and writeWav puts
 * those bytes on disk.
 */
#include "audio/song_export.h"

#include "audio/default_voice.h"
#include "audio/mixer.h"
#include "audio/note_render.h"
#include "audio/note_timing.h"
#include "audio/output_format.h"
#include "audio/quote.h"
#include "audio/sound_font.h"
#include "playback/note_reach.h"
#include "playback/payloads.h"
#include "playback/road_map.h"
#include "playback/tempo_map.h"
#include "playback/timeline.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <system_error>
#include <thread>

namespace corvanta::audio {
namespace {

// A positive customBPM replaces the song's effective tempo; zero or negative falls back to it.
// Names and tunings are appended in track order, so index i of either list belongs to
// song.Tracks[i].
core::SongInfo songInfoFor(const song::Song& song, std::int64_t customBPM)
{
    core::SongInfo info;
    info.Title = song.Title;
    info.Tempo = customBPM > 0 ? customBPM : song::effectiveTempo(song.Tempo);
    for (const song::Track& t : song.Tracks) {
        info.TrackNames.push_back(t.Name);
        info.TrackTunings.push_back(t.TuningMIDI);
    }
    return info;
}

std::uint64_t frameAt(std::chrono::nanoseconds at)
{
    // Converts nanoseconds to frames and rounds to the nearest one: at 44,100 Hz, 1.5 s gives
    // 66,150. A time at or before the song's start clamps to frame 0.
    const long double frames = static_cast<long double>(at.count()) * kSampleRate / 1e9L;
    return frames <= 0 ? 0 : static_cast<std::uint64_t>(std::llround(frames));
}

// RIFF numbers are little-endian, low byte first; put32 writes the low half first, so 0x12345678
// becomes 78 56 34 12.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

} // namespace

std::vector<ScheduledNote> scheduleSong(const song::Song& song, const ExportSettings& settings)
{
    std::vector<ScheduledNote> notes;
    // Without a first track that has measures there is no timeline to build, so the schedule is
    // empty.
    if (song.Tracks.empty() || song.Tracks.front().Measures.empty())
        return notes;
    const playback::Timeline timeline(song, playback::buildRoadMap(song),
                                      playback::TempoMap(song, settings.customBPM));
    const core::SongInfo info = songInfoFor(song, settings.customBPM);
    playback::TimelineEvent e;
    playback::Timeline::Cursor c;
    playback::HeardStrings heard;
    // Sized per track before the walk; Mark updates it note by note, so it must see every note in
    // the order the timeline yields them.
    heard.Reset(song.Tracks.size());
    while (timeline.next(c, e)) {
        if (e.kind == playback::TimelineEvent::Kind::Pulse)
            continue;
        // Beat events always read track 0; other kinds name their own track.
        const auto track =
            static_cast<std::size_t>(e.kind == playback::TimelineEvent::Kind::Beat ? 0 : e.track);
        const song::Track& t = song.Tracks[track];
        const auto measure = static_cast<std::size_t>(e.measure);
        if (measure >= t.Measures.size() ||
            static_cast<std::size_t>(e.beat) >= t.Measures[measure].Beats.size())
            continue;
        const song::BeatData& beat = t.Measures[measure].Beats[static_cast<std::size_t>(e.beat)];
        // Muting travels on the sound rather than skipping the note. Muted notes still pass
        // through applyReach and heard.Mark, so the heard-string state stays the same whether a
        // track is muted or not.
        const bool muted = settings.mix != nullptr && !settings.mix->Audible(track);
        const playback::TrackBeat at{static_cast<std::size_t>(e.step), track,
                                     static_cast<std::size_t>(e.beat)};
        for (const song::NoteData& n : beat.Notes) {
            playback::NoteSound sound;
            sound.instrument = t.Instrument;
            sound.muted = muted;
            playback::applyReach(sound, playback::noteReach(song, timeline, at, n), 1.0);
            heard.Mark(sound, song, timeline, at, n);
            const auto payload = playback::soundingNotePayload(static_cast<std::int64_t>(track),
                                                               e.measure, e.beat, beat, n, sound);
            // A note for which the voice gives no request is left out. Every note of one event
            // gets that event's frame, so a chord starts together.
            if (auto r = voiceRequestFor(*payload, info))
                notes.push_back({frameAt(e.at), std::move(*r)});
        }
    }
    return notes;
}

core::Result<std::vector<float>> renderSong(const song::Song& song, SoundFont& font,
                                            const ExportSettings& settings,
                                            const ExportProgress& progress)
{
    const std::vector<ScheduledNote> notes = scheduleSong(song, settings);
    // The length is the later of the timeline's end and the last frame any note still sounds, so a
    // tail ringing past the final beat is kept. For example, an end at frame 441,000 and a note at
    // 430,000 lasting 22,050 frames make 452,050.
    std::uint64_t frames = 0;
    if (!song.Tracks.empty() && !song.Tracks.front().Measures.empty()) {
        const playback::Timeline timeline(song, playback::buildRoadMap(song),
                                          playback::TempoMap(song, settings.customBPM));
        frames = frameAt(timeline.end());
    }
    for (const ScheduledNote& n : notes) {
        const std::int64_t total = noteTotalFrames(n.note.durationMs);
        if (total > 0)
            frames = std::max(frames, n.frame + static_cast<std::uint64_t>(total));
    }

    // Each worker renders every n-th note into a mix of its own; the mixes are summed at the
    // end, so no two threads ever write the same buffer.
    unsigned workers = settings.threads ? settings.threads : std::thread::hardware_concurrency();
    // A zero thread count falls back to hardware_concurrency, which may itself report 0; the clamp
    // raises that to 1 and caps the workers at 16.
    workers = std::clamp(workers, 1u, 16u);
    std::vector<std::vector<float>> mixes(workers);
    std::atomic<std::size_t> done{0};
    std::atomic<bool> cancelled{false};
    auto work = [&](unsigned w) {
        std::vector<float>& mix = mixes[w];
        mix.assign(2 * frames, 0.0f);
        float block[2 * NoteRender::kBlockFrames];
        // Worker w takes notes w, w+workers, and so on. The cancel flag is checked only between
        // notes, so a note already started is finished first.
        for (std::size_t i = w; i < notes.size() && !cancelled.load(); i += workers) {
            const ScheduledNote& n = notes[i];
            fluid_synth_t* synth = font.Acquire();
            // A note with no synthesiser is skipped but still counted as done, so the progress
            // loop can reach the total and stop.
            if (synth == nullptr) {
                done.fetch_add(1);
                continue;
            }
            NoteRender voice(synth, n.note);
            const std::int64_t total = voice.totalFrames();
            // Whole blocks are rendered even past the note's end, which leaves the synthesiser on
            // a block boundary as Release requires. Only count frames are added, the smallest of
            // the block, what is left of the note and what is left of the buffer. With 64-frame
            // blocks and a total of 130, blocks at 0, 64 and 128 add 64, 64 and 2 frames.
            while (voice.position() < total) {
                const std::int64_t pos = voice.position();
                voice.renderBlock(block);
                const std::uint64_t at = n.frame + static_cast<std::uint64_t>(pos);
                const std::uint64_t count = std::min<std::uint64_t>(
                    {NoteRender::kBlockFrames, static_cast<std::uint64_t>(total - pos),
                     frames > at ? frames - at : 0});
                // Samples are interleaved stereo, so frame f starts at float 2*f.
                float* dst = mix.data() + 2 * at;
                for (std::uint64_t k = 0; k < 2 * count; ++k)
                    dst[k] += block[k];
            }
            font.Release(synth);
            done.fetch_add(1);
        }
    };
    std::vector<std::thread> threads;
    for (unsigned w = 1; w < workers; ++w)
        threads.emplace_back(work, w);
    // The calling thread renders its share and reports progress between notes.
    std::thread first(work, 0u);
    // Polls every 20 ms. When progress returns false, cancelled is set, and each worker stops
    // before its next note. With no notes the loop never runs.
    while (done.load() < notes.size() && !cancelled.load()) {
        if (progress && !progress(notes.empty() ? 1.0
                                                : static_cast<double>(done.load()) /
                                                      static_cast<double>(notes.size())))
            cancelled = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Every worker must be joined before its mix is read or summed.
    first.join();
    for (auto& t : threads)
        t.join();
    if (cancelled.load())
        return core::Error("export: cancelled");

    // The first mix is moved rather than copied and the others are added into it; they are all the
    // same size, 2*frames.
    std::vector<float> out = std::move(mixes[0]);
    for (std::size_t w = 1; w < mixes.size(); ++w)
        for (std::size_t k = 0; k < out.size(); ++k)
            out[k] += mixes[w][k];
    // The limiter runs once on the summed mix, so it sees the full signal. The return value of the
    // final progress(1.0) is ignored.
    Limiter limiter = Limiter::band();
    limiter.process(out.data(), frames);
    if (progress)
        progress(1.0);
    return out;
}

std::vector<std::uint8_t> wavBytes(std::span<const float> frames)
{
    // This counts floats across both channels. Each becomes two bytes, and the RIFF size is 36
    // plus the data, covering everything after the first 8 bytes.
    const auto samples = static_cast<std::uint32_t>(frames.size());
    const std::uint32_t dataBytes = samples * 2;
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    for (char c : std::string_view("RIFF"))
        out.push_back(static_cast<std::uint8_t>(c));
    // One second of stereo gives 88,200 samples, which makes 176,400 data bytes, a RIFF size of
    // 176,436 and a file of 176,444 bytes.
    put32(out, 36 + dataBytes);
    for (char c : std::string_view("WAVEfmt "))
        out.push_back(static_cast<std::uint8_t>(c));
    put32(out, 16);
    put16(out, 1); // integer PCM
    put16(out, kChannels);
    put32(out, kSampleRate);
    put32(out, kSampleRate * kChannels * 2);
    put16(out, kChannels * 2);
    put16(out, 16);
    for (char c : std::string_view("data"))
        out.push_back(static_cast<std::uint8_t>(c));
    put32(out, dataBytes);
    for (float v : frames) {
        // Clamped to [-1,1] and scaled by 32767 so that both ends fit: 0.5 rounds to 16384 and
        // -1.0 gives -32767. Casting through int16 keeps the two's-complement bits, so -32767 is
        // stored as 0x8001.
        const long q = std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
        put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(q)));
    }
    return out;
}

core::Status writeWav(const std::string& path, std::span<const float> frames)
{
    const std::vector<std::uint8_t> bytes = wavBytes(frames);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The write is attempted only if the file opened. A failed open or a failed write leaves the
    // stream false, and errno supplies the cause.
    if (out)
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        const std::string cause = std::error_code(errno, std::generic_category()).message();
        return core::Error("export: write " + quoted(path) + ": " + cause);
    }
    return {};
}

} // namespace corvanta::audio
