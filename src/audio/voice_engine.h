#pragma once

#include "core/error.h"

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

namespace corvanta::audio {

// The instrument a note is played with, as General MIDI numbers.
struct VoiceSound
{
    int program = 0;
    int bank = 0;
    // On the drum kit (MIDI channel 10): the key is the drum.
    bool percussion = false;
    // 0..127 each; 64 is the middle of the stereo field.
    int volume = 100;
    int pan = 64;

    bool operator==(const VoiceSound&) const = default;
};

// A point of a note's pitch curve: `at` is the place in the note (0 its start, 1 its end),
// `semitones` the offset from the struck pitch there. The pitch moves in straight lines between
// points and holds the last one.
struct PitchPoint
{
    double at = 0.0;
    double semitones = 0.0;

    bool operator==(const PitchPoint&) const = default;
};

// Everything about one synthesiser note.
struct NoteRequest
{
    int key = 0;           // MIDI key
    double velocity = 0.0; // 0..1
    std::int64_t durationMs = 0;
    VoiceSound sound;
    // Empty when the pitch stays put.
    std::vector<PitchPoint> pitch;
    // A slight periodic wobble of the pitch over the note.
    bool vibrato = false;
    // When the note is due on the steady clock (time since its epoch); zero for "now". The
    // engine starts it at the output frame for that moment.
    std::chrono::nanoseconds due{0};

    bool operator==(const NoteRequest&) const = default;
};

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
    // Starts a note with its instrument, pitch curve and due time; returns at once. An engine
    // that knows no instruments plays the plain note.
    virtual void PlayVoice(const NoteRequest& note)
    {
        PlayNote(note.key, note.velocity, note.durationMs);
    }
};

} // namespace corvanta::audio
