#pragma once

#include "core/error.h"

#include <cstdint>
#include <span>

namespace corvanta::audio {

// What the default playback voice needs of the audio engine; tests stand in a recorder.
class VoiceEngine
{
public:
    virtual ~VoiceEngine() = default;

    // True once a plugin has loaded a SoundFont of its own.
    virtual bool IsPluginOverride() const = 0;
    // Makes the SoundFont in `bytes` the one notes are played with.
    virtual core::Status LoadSoundfontBytes(std::span<const std::uint8_t> bytes) = 0;
    // Starts a note (MIDI key, velocity 0..1, length in milliseconds) and returns at once.
    virtual void PlayNote(int note, double velocity, std::int64_t durationMs) = 0;
};

} // namespace corvanta::audio
