#pragma once

#include "core/error.h"

#include <cstdint>
#include <string>

namespace corvanta::audio {
class AudioPlayer;
}

namespace corvanta::plugin {

// The part of the audio engine plugins reach. One engine is shared by every plugin and the
// default voice and guards itself, so every operation may be called from any thread.
class SoundEngine
{
public:
    virtual ~SoundEngine() = default;

    // Replaces the note SoundFont.
    virtual core::Status LoadSoundfont(const std::string& path) = 0;
    // Decodes and stores a WAV file; returns its sample id.
    virtual core::Result<std::int64_t> LoadWAV(const std::string& path) = 0;
    // `velocity` is 0..1. Silent without a SoundFont.
    virtual void PlayNote(int note, double velocity, std::int64_t durationMs) = 0;
    // Unknown sample ids are silent.
    virtual void PlayWAV(std::int64_t sampleID, double gain, double semitones) = 0;
    virtual void StopAllNotes() = 0;
    // Silences the default playback voice while on.
    virtual void SetPluginOverride(bool on) = 0;
};

// The program's engine behind the plugin-facing interface.
class AudioPlayerEngine final : public SoundEngine
{
public:
    explicit AudioPlayerEngine(audio::AudioPlayer& player) : player_(player) {}

    core::Status LoadSoundfont(const std::string& path) override;
    core::Result<std::int64_t> LoadWAV(const std::string& path) override;
    void PlayNote(int note, double velocity, std::int64_t durationMs) override;
    void PlayWAV(std::int64_t sampleID, double gain, double semitones) override;
    void StopAllNotes() override;
    void SetPluginOverride(bool on) override;

private:
    audio::AudioPlayer& player_;
};

} // namespace corvanta::plugin
