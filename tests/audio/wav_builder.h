/*
 * Builds RIFF/WAVE images for decoder tests. The constructor lays down the 12-byte header with a
 * zero size, each chained call appends one chunk, and bytes() returns a copy with that size
 * patched in. put16 and put32 write little-endian fields and are public so tests can build chunk
 * bodies by hand, as pcm16 does.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace corvanta::audio::testing {

// Builds RIFF/WAVE images chunk by chunk, so a test shows exactly the bytes that matter.
class WavBuilder
{
public:
    // The four size bytes stay zero until bytes() fills them, so chunks can keep being appended.
    WavBuilder() { bytes_ = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}; }

    // A chunk with `size` written as given (it may lie about the body) and an odd body padded.
    WavBuilder& chunk(const std::string& id, const std::vector<std::uint8_t>& body, bool pad = true)
    {
        return rawChunk(id, static_cast<std::uint32_t>(body.size()), body, pad);
    }
    WavBuilder& rawChunk(const std::string& id, std::uint32_t size,
                         const std::vector<std::uint8_t>& body, bool pad = true)
    {
        bytes_.insert(bytes_.end(), id.begin(), id.end());
        put32(bytes_, size);
        bytes_.insert(bytes_.end(), body.begin(), body.end());
        // The pad byte is added after an odd body but not counted in the written size, so a 9-byte
        // body takes 4 + 4 + 9 + 1 = 18 bytes.
        if (pad && body.size() % 2 == 1)
            bytes_.push_back(0);
        return *this;
    }
    WavBuilder& fmt(std::uint16_t format, std::uint16_t channels, std::uint32_t rate,
                    std::uint16_t bits, std::uint16_t blockAlign = 0)
    {
        // A zero block align is derived from the other fields; for example, 2 channels of 16 bits
        // give 4, and the byte rate at 8000 Hz is then 32000.
        if (blockAlign == 0)
            blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
        std::vector<std::uint8_t> b;
        put16(b, format);
        put16(b, channels);
        put32(b, rate);
        put32(b, rate * blockAlign);
        put16(b, blockAlign);
        put16(b, bits);
        return chunk("fmt ", b);
    }
    WavBuilder& data(const std::vector<std::uint8_t>& body) { return chunk("data", body); }

    std::vector<std::uint8_t> bytes() const
    {
        auto b = bytes_;
        // The size counts everything after the RIFF id and size field, so a bare header reports 4.
        const auto riff = static_cast<std::uint32_t>(b.size() - 8);
        std::memcpy(b.data() + 4, &riff, 4);
        return b;
    }

    static void put16(std::vector<std::uint8_t>& b, std::uint32_t v)
    {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    static void put32(std::vector<std::uint8_t>& b, std::uint32_t v)
    {
        put16(b, v & 0xffff);
        put16(b, v >> 16);
    }

private:
    std::vector<std::uint8_t> bytes_;
};

// Little-endian 16-bit samples.
inline std::vector<std::uint8_t> pcm16(const std::vector<std::int16_t>& samples)
{
    std::vector<std::uint8_t> b;
    for (const std::int16_t s : samples)
        WavBuilder::put16(b, static_cast<std::uint16_t>(s));
    return b;
}

} // namespace corvanta::audio::testing
