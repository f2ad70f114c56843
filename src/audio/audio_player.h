#pragma once

#include "audio/audio_output.h"
#include "audio/audio_sample.h"
#include "audio/mixer.h"
#include "audio/onset_line.h"
#include "audio/voice_engine.h"
#include "core/error.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <string>

namespace corvanta::audio {

class PcmStream;
class SoundFont;

// The one audio engine of the process. It holds a SoundFont for notes and any number of
// decoded WAV samples and plays either on demand: every sound is rendered by a worker thread of
// its own into a stream that the mixer starts playing as soon as its first frames are ready,
// while the rest is rendered ahead of playback. A stop counter (the generation) silences
// everything sounding or being rendered at once. All operations may be called from any thread.
class AudioPlayer final : public VoiceEngine
{
public:
    // The engine plays through `output`, opened on the first successful load.
    explicit AudioPlayer(std::unique_ptr<AudioOutput> output);
    // Stops every sound and waits for the render workers to end.
    ~AudioPlayer() override;
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Loads a SoundFont 2 file as the note SoundFont.
    // Errors: "audio: open soundfont %q: %w", "audio: parse soundfont: %w", output errors.
    core::Status LoadSoundfont(const std::string& path);
    // The same from memory (the bytes are copied).
    core::Status LoadSoundfontBytes(std::span<const std::uint8_t> bytes) override;
    // The same from a stream, read to its end.
    core::Status loadSoundfontReader(std::istream& in);

    // Decodes a WAV file and stores it; returns its id (1, 2, ...; never reused).
    core::Result<std::int64_t> LoadWAV(const std::string& path);

    // Loads a SoundFont file for the band's instruments unless a plugin has taken playback
    // over, in which case the plugin's SoundFont stays and the file is not read. Returns
    // whether the file became the note SoundFont. Errors as LoadSoundfont. `progress` hears the
    // share done (0..1): reading the file, then parsing it (the last tenth comes at the end).
    core::Result<bool> LoadBandSoundfont(const std::string& path,
                                         const std::function<void(double)>& progress = {});

    // Sounds `note` (MIDI key) at `velocity` (0..1) for `durationMs` plus half a second of
    // release tail. Does nothing before a SoundFont has loaded.
    void PlayNote(int note, double velocity, std::int64_t durationMs) override;
    // The same with the note's instrument, pitch curve and due time: a note due in the future
    // starts at the output frame for that moment.
    void PlayVoice(const NoteRequest& note) override;
    // The output frame at which a note due at `due` (steady clock) should start, or 0 for
    // "as soon as possible" (no due time, no output yet, or a due time already mixed).
    std::uint64_t startFrameFor(std::chrono::nanoseconds due);
    // Plays a stored sample; a volume of 0 or less means 1. Unknown ids do nothing.
    void PlayWAV(std::int64_t sampleID, double volume, double pitchShift);
    // Silences every note and sample sounding or being rendered; later ones play normally.
    void StopAllNotes();

    void SetPluginOverride(bool flag);
    bool IsPluginOverride() const override;

    // The stop counter: 0 at start, increased by every StopAllNotes.
    std::int64_t generation() const { return generation_.load(std::memory_order_acquire); }
    // The mixer the output pulls from.
    Mixer& mixer() { return mixer_; }
    // Waits until no render worker is left (every sound played, stopped or dropped); false on
    // timeout.
    bool WaitIdle(std::chrono::milliseconds timeout);

private:
    core::Status ensureContextLocked();
    core::Status installSoundFont(std::vector<std::uint8_t> bytes);
    template <typename Work> void startWorker(Work work);
    void renderNote(std::shared_ptr<SoundFont> font, NoteRequest note, std::uint64_t startFrame,
                    std::int64_t generation);
    void renderSample(std::shared_ptr<const AudioSample> sample, double volume, double pitchShift,
                      std::int64_t generation);
    // Hands `stream` to the mixer; false when the mixer cannot take it.
    bool playPCMBuffer(PcmStream& stream);
    // Blocks the worker until the mixer has let go of `stream`.
    static void waitReleased(const PcmStream& stream);
    // Whether rendering `stream` should wait for playback to catch up.
    bool farAhead(const PcmStream& stream, std::size_t rendered) const;
    bool stale(std::int64_t generation) const { return generation_.load() != generation; }

    std::unique_ptr<AudioOutput> output_;
    // Guards onsets_, the straight line timed notes are placed along. Held only to place one
    // note.
    std::mutex onsetMu_;
    OnsetLine onsets_{kSampleRate};
    // The stop counter. An atomic rather than a lock, because the mixer reads it on the device
    // thread for every mix.
    std::atomic<std::int64_t> generation_{0};
    Mixer mixer_{generation_};

    // Guards soundFont_, outputOpen_, samples_, nextSampleID_ and pluginOverride_. Loads hold
    // it for writing (also while the output opens); plays hold it for reading only to copy
    // what they need.
    mutable std::shared_mutex mu_;
    std::shared_ptr<SoundFont> soundFont_;
    bool outputOpen_ = false;
    std::map<std::int64_t, std::shared_ptr<const AudioSample>> samples_;
    std::int64_t nextSampleID_ = 0;
    bool pluginOverride_ = false;

    // Guards workers_, the count of running render workers, so the destructor can wait for
    // them.
    std::mutex workersMu_;
    std::condition_variable workersDone_;
    std::size_t workers_ = 0;

    // Render threads that have finished a sound wait for the next one instead of ending: a
    // sleeping thread runs as soon as it is woken, while a new one waits its turn behind every
    // busy thread of the machine before it first runs, which made a note now and then reach
    // the mixer milliseconds late. More threads start when none waits.
    void poolThread(std::function<void()> job);
    // Guards jobs_, idleThreads_, poolThreads_ and closing_. Held only to hand a job over or
    // take one, never while a job runs; waiting threads release it in the condition wait.
    std::mutex poolMu_;
    std::condition_variable poolWake_;
    std::condition_variable poolEmpty_;
    std::deque<std::function<void()>> jobs_;
    std::size_t idleThreads_ = 0;
    std::size_t poolThreads_ = 0;
    bool closing_ = false;
};

} // namespace corvanta::audio
