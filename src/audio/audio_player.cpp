#include "audio/audio_player.h"

#include "audio/note_render.h"
#include "audio/note_timing.h"
#include "audio/output_format.h"
#include "audio/pcm_stream.h"
#include "audio/quote.h"
#include "audio/sample_render.h"
#include "audio/sound_font.h"
#include "audio/wav_decoder.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <iterator>
#include <new>
#include <system_error>
#include <thread>

namespace corvanta::audio {
namespace {

// A stream joins the mixer once this much is rendered: two device buffers (SdlOutput asks for
// 512 frames), so the first mixes that take it do not run dry while the next chunk renders.
// Rendering it costs about 0.2 ms.
constexpr std::size_t kFirstChunkFrames = 1024;
// Then rendering stays at most this far ahead of playback (about 0.37 s), so long notes do not
// hold the processor while other notes start.
constexpr std::size_t kLeadFrames = 16384;
constexpr std::size_t kChunkFrames = 1024;
constexpr int kBlockFrames = NoteRender::kBlockFrames;
// Due times further than this from now belong to another clock: such notes start at once.
constexpr std::int64_t kMaxDueDistanceNs = 2'000'000'000;
// How the progress of a band SoundFont's load is shared out: reading the file, then
// FluidSynth reading the SoundFont from memory.
constexpr double kReadShare = 0.6;
constexpr double kParsedShare = 0.9;
// Synthesisers made ready in the background after a load (about 1 MB and 3 ms each), so that
// the first chords and overlapping notes do not wait for theirs.
constexpr std::size_t kPrewarmSynths = 16;

std::unique_ptr<PcmStream> newStream(std::int64_t generation, std::size_t frames)
{
    try {
        return std::make_unique<PcmStream>(generation, frames);
    } catch (const std::bad_alloc&) {
        return nullptr; // a sound too long for memory is dropped like one that cannot render
    }
}

} // namespace

AudioPlayer::AudioPlayer(std::unique_ptr<AudioOutput> output) : output_(std::move(output)) {}

AudioPlayer::~AudioPlayer()
{
    StopAllNotes();
    {
        std::unique_lock lock(mu_);
        if (outputOpen_)
            output_->Close();
        outputOpen_ = false;
    }
    mixer_.Close();
    {
        std::unique_lock lock(workersMu_);
        workersDone_.wait(lock, [this] { return workers_ == 0; });
    }
    // Every sound has ended; the waiting threads are told to leave.
    std::unique_lock lock(poolMu_);
    closing_ = true;
    poolWake_.notify_all();
    poolEmpty_.wait(lock, [this] { return poolThreads_ == 0; });
}

core::Status AudioPlayer::ensureContextLocked()
{
    if (outputOpen_)
        return {};
    auto status = output_->Open(mixer_);
    if (!status)
        return core::wrap("audio: could not initialise output context", status.error());
    outputOpen_ = true;
    return {};
}

core::Status AudioPlayer::installSoundFont(std::vector<std::uint8_t> bytes)
{
    auto font = SoundFont::Parse(std::move(bytes));
    if (!font)
        return core::wrap("audio: parse soundfont", font.error());
    std::shared_ptr<SoundFont> loaded = std::move(font).value();
    {
        std::unique_lock lock(mu_);
        soundFont_ = loaded;
        auto status = ensureContextLocked();
        if (!status) {
            soundFont_ = nullptr;
            return status;
        }
    }
    startWorker([loaded] { loaded->Prewarm(kPrewarmSynths); });
    return {};
}

core::Status AudioPlayer::loadSoundfontReader(std::istream& in)
{
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (in.bad())
        return core::Error("audio: parse soundfont: read error");
    return installSoundFont(std::move(bytes));
}

core::Status AudioPlayer::LoadSoundfontBytes(std::span<const std::uint8_t> bytes)
{
    return installSoundFont(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

core::Status AudioPlayer::LoadSoundfont(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const std::string cause = std::error_code(errno, std::generic_category()).message();
        return core::Error("audio: open soundfont " + quoted(path) + ": " + cause);
    }
    return loadSoundfontReader(in);
}

core::Result<bool> AudioPlayer::LoadBandSoundfont(const std::string& path,
                                                  const std::function<void(double)>& progress)
{
    if (IsPluginOverride())
        return false;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        const std::string cause = std::error_code(errno, std::generic_category()).message();
        return core::Error("audio: open soundfont " + quoted(path) + ": " + cause);
    }
    // Read in pieces so that the progress moves while a large SoundFont comes off the disk.
    const std::streamoff size = in.tellg();
    in.seekg(0);
    std::vector<std::uint8_t> bytes;
    if (size > 0)
        bytes.reserve(static_cast<std::size_t>(size));
    constexpr std::size_t kPiece = 1 << 20;
    std::vector<char> piece(kPiece);
    while (in) {
        in.read(piece.data(), static_cast<std::streamsize>(kPiece));
        bytes.insert(bytes.end(), piece.data(), piece.data() + in.gcount());
        if (progress && size > 0)
            progress(kReadShare *
                     std::min(1.0, static_cast<double>(bytes.size()) / static_cast<double>(size)));
    }
    if (in.bad())
        return core::Error("audio: parse soundfont: read error");
    // FluidSynth reads the sample data in one piece and then spends about as long again going
    // over the samples, which it does not report: reading counts up to 90 %, the rest comes
    // when the SoundFont is ready.
    SoundFont::Progress parsed;
    if (progress)
        parsed = [&progress](double share) {
            progress(share >= 1.0 ? 1.0 : kReadShare + (kParsedShare - kReadShare) * share);
        };
    auto font = SoundFont::Parse(std::move(bytes), SoundFont::Effects::Off, parsed);
    if (!font)
        return core::wrap("audio: parse soundfont", font.error());
    std::shared_ptr<SoundFont> loaded = std::move(font).value();
    {
        std::unique_lock lock(mu_);
        // A plugin that loaded its own SoundFont meanwhile keeps it.
        if (pluginOverride_)
            return false;
        auto status = ensureContextLocked();
        if (!status)
            return status.error();
        soundFont_ = loaded;
    }
    startWorker([loaded] { loaded->Prewarm(kPrewarmSynths); });
    return true;
}

core::Result<std::int64_t> AudioPlayer::LoadWAV(const std::string& path)
{
    auto decoded = decodeWAV(path);
    if (!decoded)
        return decoded.error();
    auto sample = std::make_shared<const AudioSample>(std::move(decoded).value());
    std::unique_lock lock(mu_);
    auto status = ensureContextLocked();
    if (!status)
        return status.error();
    const std::int64_t id = ++nextSampleID_;
    samples_.emplace(id, std::move(sample));
    return id;
}

void AudioPlayer::SetPluginOverride(bool flag)
{
    std::unique_lock lock(mu_);
    pluginOverride_ = flag;
}

bool AudioPlayer::IsPluginOverride() const
{
    std::shared_lock lock(mu_);
    return pluginOverride_;
}

void AudioPlayer::StopAllNotes()
{
    generation_.fetch_add(1, std::memory_order_acq_rel);
}

template <typename Work> void AudioPlayer::startWorker(Work work)
{
    {
        std::lock_guard lock(workersMu_);
        ++workers_;
    }
    std::function<void()> job = [this, work = std::move(work)]() mutable {
        work();
        std::lock_guard lock(workersMu_);
        if (--workers_ == 0)
            workersDone_.notify_all();
    };
    {
        std::lock_guard lock(poolMu_);
        // A waiting thread takes it; it is woken after the lock is let go.
        if (idleThreads_ > jobs_.size()) {
            jobs_.push_back(std::move(job));
            poolWake_.notify_one();
            return;
        }
        ++poolThreads_;
    }
    try {
        std::thread([this, job = std::move(job)]() mutable {
            poolThread(std::move(job));
        }).detach();
    } catch (const std::system_error&) {
        // No thread, no sound: the call must still return at once.
        {
            std::lock_guard lock(poolMu_);
            if (--poolThreads_ == 0)
                poolEmpty_.notify_all();
        }
        std::lock_guard lock(workersMu_);
        if (--workers_ == 0)
            workersDone_.notify_all();
    }
}

void AudioPlayer::poolThread(std::function<void()> job)
{
    // A thread left waiting this long is not needed for now.
    constexpr auto kIdleLife = std::chrono::seconds(30);
    constexpr std::size_t kMaxIdleThreads = 32;
    std::unique_lock lock(poolMu_, std::defer_lock);
    for (;;) {
        job();
        job = nullptr;
        lock.lock();
        if (closing_ || idleThreads_ >= kMaxIdleThreads)
            break;
        ++idleThreads_;
        const bool woken =
            poolWake_.wait_for(lock, kIdleLife, [this] { return closing_ || !jobs_.empty(); });
        --idleThreads_;
        if (!woken || jobs_.empty())
            break;
        job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
    }
    // Still under the lock: the destructor may go on once the count reaches zero.
    if (--poolThreads_ == 0)
        poolEmpty_.notify_all();
}

bool AudioPlayer::WaitIdle(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(workersMu_);
    return workersDone_.wait_for(lock, timeout, [this] { return workers_ == 0; });
}

void AudioPlayer::PlayNote(int note, double velocity, std::int64_t durationMs)
{
    NoteRequest r;
    r.key = note;
    r.velocity = velocity;
    r.durationMs = durationMs;
    PlayVoice(r);
}

void AudioPlayer::PlayVoice(const NoteRequest& note)
{
    std::shared_ptr<SoundFont> font;
    {
        std::shared_lock lock(mu_);
        if (!soundFont_ || !outputOpen_)
            return;
        font = soundFont_;
    }
    // Keys outside MIDI's range have no sound; FluidSynth would refuse them too.
    if (note.key < 0 || note.key > 127)
        return;
    const std::uint64_t start = startFrameFor(note.due);
    const std::int64_t generation = generation_.load(std::memory_order_acquire);
    startWorker([this, font = std::move(font), note, start, generation]() mutable {
        renderNote(std::move(font), std::move(note), start, generation);
    });
}

std::uint64_t AudioPlayer::startFrameFor(std::chrono::nanoseconds due)
{
    if (due.count() == 0)
        return 0;
    const std::int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::int64_t dueNs = due.count();
    if (dueNs - now > kMaxDueDistanceNs || now - dueNs > kMaxDueDistanceNs)
        return 0;
    // Where the output will be when the note is due; the onset line adds the lead that lets it
    // be rendered first and keeps the beats' spacing.
    const double atDue = mixer_.clock().FrameAt(dueNs);
    if (atDue < 0.0)
        return 0;
    const OnsetLine::Now at{now,
                            atDue,
                            mixer_.clock().ahead(),
                            mixer_.framesMixed(),
                            mixer_.period(),
                            mixer_.clock().measuredRate()};
    std::lock_guard lock(onsetMu_);
    return onsets_.Place(dueNs, at);
}

void AudioPlayer::PlayWAV(std::int64_t sampleID, double volume, double pitchShift)
{
    std::shared_ptr<const AudioSample> sample;
    {
        std::shared_lock lock(mu_);
        auto it = samples_.find(sampleID);
        if (it == samples_.end() || !outputOpen_)
            return;
        sample = it->second;
    }
    if (volume <= 0.0)
        volume = 1.0;
    const std::int64_t generation = generation_.load(std::memory_order_acquire);
    startWorker([this, sample = std::move(sample), volume, pitchShift, generation]() mutable {
        renderSample(std::move(sample), volume, pitchShift, generation);
    });
}

bool AudioPlayer::farAhead(const PcmStream& stream, std::size_t rendered) const
{
    return rendered >= stream.played() + kLeadFrames;
}

bool AudioPlayer::playPCMBuffer(PcmStream& stream)
{
    return mixer_.Add(&stream);
}

void AudioPlayer::waitReleased(const PcmStream& stream)
{
    while (!stream.released())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void AudioPlayer::renderNote(std::shared_ptr<SoundFont> font, NoteRequest note,
                             std::uint64_t startFrame, std::int64_t generation)
{
    const std::int64_t total = noteTotalFrames(note.durationMs);
    if (total <= 0 || stale(generation))
        return;
    auto stream = newStream(generation, static_cast<std::size_t>(total));
    if (!stream)
        return;
    stream->setStartFrame(startFrame);
    fluid_synth_t* synth = font->Acquire();
    if (synth == nullptr)
        return;

    NoteRender voice(synth, note);
    // Whole blocks only: a synthesiser goes back to the pool on a block boundary, so its next
    // note starts from a clean block buffer.
    float block[2 * kBlockFrames];
    std::int64_t pos = 0;
    bool playing = false;
    bool stopped = false;
    while (pos < total) {
        if (stale(generation)) {
            stopped = true;
            break;
        }
        if (playing && farAhead(*stream, static_cast<std::size_t>(pos))) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        const std::int64_t chunkEnd =
            std::min<std::int64_t>(total, pos + (playing ? kChunkFrames : kFirstChunkFrames));
        while (pos < chunkEnd) {
            const auto n =
                static_cast<std::size_t>(std::min<std::int64_t>(kBlockFrames, total - pos));
            voice.renderBlock(block);
            std::copy(block, block + 2 * n, stream->frame(static_cast<std::size_t>(pos)));
            pos += static_cast<std::int64_t>(n);
            if (stale(generation))
                break;
        }
        stream->publish(static_cast<std::size_t>(pos));
        if (!playing) {
            if (!playPCMBuffer(*stream)) {
                font->Release(synth);
                return;
            }
            playing = true;
        }
    }
    stream->finish();
    font->Release(synth);
    if (!playing && !stopped && playPCMBuffer(*stream))
        playing = true;
    if (playing)
        waitReleased(*stream);
}

void AudioPlayer::renderSample(std::shared_ptr<const AudioSample> sample, double volume,
                               double pitchShift, std::int64_t generation)
{
    const std::size_t total = sampleOutputFrames(*sample, pitchShift);
    if (total == 0 || stale(generation))
        return;
    auto stream = newStream(generation, total);
    if (!stream)
        return;
    bool playing = false;
    bool refused = false;
    const std::size_t done = renderSampleInto(
        *sample, volume, pitchShift, {stream->frame(0), 2 * total}, [&](std::size_t frames) {
            stream->publish(frames);
            if (!playing && frames >= kFirstChunkFrames) {
                playing = playPCMBuffer(*stream);
                refused = !playing;
            }
            while (playing && farAhead(*stream, frames) && !stale(generation))
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return !refused && !stale(generation);
        });
    stream->publish(done);
    stream->finish();
    if (refused)
        return;
    if (!playing && done == total)
        playing = playPCMBuffer(*stream);
    if (playing)
        waitReleased(*stream);
}

} // namespace corvanta::audio
