/*
 * Reads WAV audio into float samples limited to [-1,1]. decodeWAV loads a whole file into memory
 * and passes it to decodeWAVBytes. That function walks the RIFF chunks to find fmt and data, then
 * checks the channel count, frame alignment, sample rate and length against limits.
 * decodePCMFrames then converts each sample from 8, 16, 24 or 32-bit integer PCM, or 32-bit float,
 * keeping the file's interleaving. Errors from the byte decoder are wrapped with the file's path.
 */
#include "audio/wav_decoder.h"

#include "audio/quote.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

namespace corvanta::audio {
namespace {

// Little-endian readers; le32 joins two le16 halves, the low half first.
std::uint32_t le16(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}

std::uint32_t le32(const std::uint8_t* p)
{
    return le16(p) | le16(p + 2) << 16;
}

// NaN would pass a plain clamp and poison every mix it takes part in, so it becomes silence.
float clampUnit(double v)
{
    if (std::isnan(v))
        return 0.0f;
    return static_cast<float>(v < -1.0 ? -1.0 : (v > 1.0 ? 1.0 : v));
}

// For format 3 the 32 bits are copied into a float unchanged. Integers are scaled onto [-1,1).
// Eight-bit samples are unsigned around 128, so 0 gives -1.0 and 255 gives 0.9921875.
// Twenty-four-bit samples are sign-extended by hand from bit 23, so 0xFFFFFF becomes -1/8388608.
// The default case reads 32-bit samples.
double convertSample(std::uint32_t formatCode, std::uint32_t bits, const std::uint8_t* p)
{
    if (formatCode == 3) {
        float f;
        const std::uint32_t u = le32(p);
        std::memcpy(&f, &u, sizeof f);
        return f;
    }
    switch (bits) {
    case 8:
        return (static_cast<int>(p[0]) - 128) * 0.0078125;
    case 16:
        return static_cast<std::int16_t>(le16(p)) * (1.0 / 32768.0);
    case 24: {
        std::int32_t v =
            static_cast<std::int32_t>(le16(p) | static_cast<std::uint32_t>(p[2]) << 16);
        if (v & 0x800000)
            v -= 0x1000000;
        return v * (1.0 / 8388608.0);
    }
    default:
        return static_cast<std::int32_t>(le32(p)) * (1.0 / 2147483648.0);
    }
}

struct FmtChunk
{
    // Fields stay 0 when no fmt chunk is found, and the checks after the chunk walk reject that.
    std::uint32_t formatCode = 0;
    std::uint32_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t blockAlign = 0;
    std::uint32_t bitsPerSample = 0;
};

core::Error errorf(const char* fmt, long long v)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, fmt, v);
    return core::Error(buf);
}

} // namespace

core::Result<std::vector<float>> decodePCMFrames(std::uint32_t formatCode, std::uint32_t channels,
                                                 std::uint32_t bitsPerSample,
                                                 std::uint32_t blockAlign,
                                                 std::span<const std::uint8_t> data)
{
    if (formatCode == 1) {
        if (bitsPerSample != 8 && bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32)
            return errorf("unsupported PCM bit depth %lld", bitsPerSample);
    } else if (formatCode == 3) {
        if (bitsPerSample != 32)
            return errorf("unsupported float bit depth %lld", bitsPerSample);
    } else {
        return errorf("unsupported wav format %lld", formatCode);
    }
    // Every read must stay inside its frame, which the block alignment bounds.
    const std::uint32_t bytesPerSample = bitsPerSample / 8;
    // Each channel's slot must hold a whole sample. Stereo 16-bit needs 2 bytes per slot, so a
    // block align of 3 gives a slot of 1 byte and is rejected.
    if (channels == 0 || blockAlign == 0 || blockAlign / channels < bytesPerSample) {
        char buf[112];
        std::snprintf(buf, sizeof buf, "block align %u too small for %u channels of %u bits",
                      blockAlign, channels, bitsPerSample);
        return core::Error(buf);
    }

    const std::size_t frameCount = data.size() / blockAlign;
    // The stride can exceed the sample size, in which case the padding bytes in each slot are
    // skipped. Trailing bytes short of a whole frame are ignored.
    const std::size_t stride = blockAlign / channels;
    std::vector<float> frames(frameCount * channels);
    for (std::size_t i = 0; i < frameCount; ++i) {
        for (std::size_t j = 0; j < channels; ++j) {
            const std::uint8_t* p = data.data() + i * blockAlign + j * stride;
            frames[i * channels + j] = clampUnit(convertSample(formatCode, bitsPerSample, p));
        }
    }
    return frames;
}

core::Result<AudioSample> decodeWAVBytes(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return core::Error("not a RIFF/WAVE file");

    FmtChunk fmt;
    std::span<const std::uint8_t> data;
    std::size_t pos = 12;
    // Each pass needs an 8-byte chunk header. Before the body is sliced, the declared size is
    // checked against the bytes that remain, so an oversized chunk is an error rather than an
    // overread. Unknown chunks are skipped, and a later fmt or data chunk replaces an earlier one.
    while (bytes.size() - pos >= 8) {
        const std::uint8_t* head = bytes.data() + pos;
        const std::string_view id(reinterpret_cast<const char*>(head), 4);
        const std::size_t size = le32(head + 4);
        const std::size_t start = pos + 8;
        if (size > bytes.size() - start)
            return core::Error("chunk " + quoted(id) + " exceeds file length");
        const std::uint8_t* body = bytes.data() + start;
        if (id == "data") {
            data = {body, size};
        } else if (id == "fmt ") {
            if (size < 16)
                return core::Error("fmt chunk too short");
            fmt.formatCode = le16(body);
            fmt.channels = le16(body + 2);
            fmt.sampleRate = le32(body + 4);
            fmt.blockAlign = le16(body + 12);
            fmt.bitsPerSample = le16(body + 14);
        }
        // Chunks are word aligned: an odd-sized chunk is followed by one pad byte.
        pos = start + size + (size & 1);
        // A pad byte after the last chunk can put pos past the end. Without the break,
        // bytes.size() - pos would wrap around as an unsigned number.
        if (pos > bytes.size())
            break;
    }

    if (fmt.sampleRate == 0 || fmt.channels == 0)
        return core::Error("missing or invalid fmt chunk");
    if (data.empty())
        return core::Error("missing data chunk");
    if (fmt.channels > 2)
        return errorf("unsupported channel count %lld", fmt.channels);
    if (fmt.blockAlign == 0)
        return core::Error("invalid block align");
    if (data.size() % fmt.blockAlign != 0)
        return core::Error("data chunk is not aligned to frame size");
    // Playback resamples to the output rate: a rate far from it, or a very long sound, would
    // ask for an output buffer of any size.
    if (fmt.sampleRate < kMinWavSampleRate || fmt.sampleRate > kMaxWavSampleRate) {
        char buf[112];
        std::snprintf(buf, sizeof buf, "sample rate %u Hz outside %u to %u Hz", fmt.sampleRate,
                      kMinWavSampleRate, kMaxWavSampleRate);
        return core::Error(buf);
    }
    // The limit is computed in 64 bits, so kMaxWavSeconds times a high sample rate cannot
    // overflow.
    if (data.size() / fmt.blockAlign > std::uint64_t{kMaxWavSeconds} * fmt.sampleRate) {
        char buf[112];
        std::snprintf(buf, sizeof buf, "sound longer than %u minutes", kMaxWavSeconds / 60);
        return core::Error(buf);
    }

    auto frames =
        decodePCMFrames(fmt.formatCode, fmt.channels, fmt.bitsPerSample, fmt.blockAlign, data);
    if (!frames)
        return frames.error();
    AudioSample sample;
    sample.sampleRate = fmt.sampleRate;
    sample.channels = fmt.channels;
    sample.frames = std::move(frames).value();
    return sample;
}

core::Result<AudioSample> decodeWAV(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const std::string cause = std::error_code(errno, std::generic_category()).message();
        return core::Error("audio: open wav " + quoted(path) + ": " + cause);
    }
    // Reads the whole file. bad() tells a read error apart from the normal end of the file.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    if (in.bad())
        return core::Error("audio: open wav " + quoted(path) + ": read error");
    auto sample = decodeWAVBytes(bytes);
    if (!sample)
        return core::wrap("audio: parse wav " + quoted(path), sample.error());
    return sample;
}

} // namespace corvanta::audio
