#pragma once

#include "audio/audio_sample.h"
#include "core/error.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace corvanta::audio {

// Sample rates a WAV file may have, and the longest sound it may hold.
inline constexpr std::uint32_t kMinWavSampleRate = 8'000;
inline constexpr std::uint32_t kMaxWavSampleRate = 192'000;
inline constexpr std::uint32_t kMaxWavSeconds = 10 * 60;

// Reads and decodes a WAV file. Errors: "audio: open wav %q: %w", "audio: parse wav %q: %w".
core::Result<AudioSample> decodeWAV(const std::string& path);

// Decodes a RIFF/WAVE image held in memory (integer PCM of 8/16/24/32 bits or 32-bit float,
// one or two channels, 8,000 to 192,000 Hz, at most ten minutes).
core::Result<AudioSample> decodeWAVBytes(std::span<const std::uint8_t> bytes);

// Converts the raw data chunk to interleaved floats in -1..1.
core::Result<std::vector<float>> decodePCMFrames(std::uint32_t formatCode, std::uint32_t channels,
                                                 std::uint32_t bitsPerSample,
                                                 std::uint32_t blockAlign,
                                                 std::span<const std::uint8_t> data);

} // namespace corvanta::audio
