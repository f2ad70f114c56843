/*
 * Tests the WAV decoder against images built byte by byte with WavBuilder. Each integer and float
 * sample format must map to floats in [-1, 1], stereo must stay interleaved, and an odd chunk must
 * be skipped together with its pad byte. Every malformed header must fail with its exact message.
 * The last tests check that the sample-rate and length limits include their end values, and that
 * file errors carry the path.
 */
#include "audio/wav_decoder.h"

#include "audio/wav_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>

using corvanta::audio::decodePCMFrames;
using corvanta::audio::decodeWAV;
using corvanta::audio::decodeWAVBytes;
using corvanta::audio::testing::pcm16;
using corvanta::audio::testing::WavBuilder;

namespace {

// Gives the raw bytes of 32-bit floats for the format 3 cases, in host byte order.
std::vector<std::uint8_t> floatBytes(const std::vector<float>& v)
{
    std::vector<std::uint8_t> b(v.size() * 4);
    std::memcpy(b.data(), v.data(), b.size());
    return b;
}

} // namespace

TEST(WavDecoder, ConvertsEveryFormatToUnitFloats)
{
    struct Case
    {
        const char* name;
        std::uint16_t format, bits;
        std::vector<std::uint8_t> data; // two mono samples
        float first, second;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The expected values trace the conversion. 8-bit samples are unsigned around 128, so 0x00
    // gives -1 and 0xC0 (192) gives (192 - 128) / 128 = 0.5. In 16-bit, 0x8000 is -1 and 0x4000
    // (16384) over 32768 is 0.5. The 24-bit bytes FF FF 3F read little-endian as 0x3FFFFF, divided
    // by 2^23. Floats beyond range are held at 1 or -1, and NaN becomes 0.
    const std::vector<Case> cases = {
        {"8-bit unsigned", 1, 8, {0x00, 0xC0}, -1.0f, 0.5f},
        {"16-bit", 1, 16, {0x00, 0x80, 0x00, 0x40}, -1.0f, 0.5f},
        {"24-bit sign from third byte",
         1,
         24,
         {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x3F},
         -1.0f,
         static_cast<float>(0x3FFFFF / 8388608.0)},
        {"32-bit", 1, 32, {0, 0, 0, 0x80, 0, 0, 0, 0x40}, -1.0f, 0.5f},
        {"float clamped", 3, 32, floatBytes({1.5f, -0.25f}), 1.0f, -0.25f},
        {"float NaN silenced", 3, 32, floatBytes({nan, -3.0f}), 0.0f, -1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Mono keeps each case to exactly two samples, so frames must hold the two expected values
        // and nothing else.
        const auto wav = WavBuilder().fmt(c.format, 1, 8000, c.bits).data(c.data).bytes();
        auto s = decodeWAVBytes(wav);
        ASSERT_TRUE(s.ok()) << s.error().text();
        EXPECT_EQ(s->sampleRate, 8000);
        EXPECT_EQ(s->channels, 1);
        ASSERT_EQ(s->frames.size(), 2u);
        EXPECT_FLOAT_EQ(s->frames[0], c.first);
        EXPECT_FLOAT_EQ(s->frames[1], c.second);
    }
}

TEST(WavDecoder, StereoKeepsChannelsInterleaved)
{
    const auto wav =
        WavBuilder().fmt(1, 2, 22050, 16).data(pcm16({16384, -16384, 8192, -8192})).bytes();
    auto s = decodeWAVBytes(wav);
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s->channels, 2);
    EXPECT_EQ(s->frameCount(), 2u);
    // 16384 / 32768 = 0.5 and 8192 / 32768 = 0.25, stored left then right within each frame.
    EXPECT_EQ(s->frames, (std::vector<float>{0.5f, -0.5f, 0.25f, -0.25f}));
}

TEST(WavDecoder, SkipsPadByteAfterOddChunkAndLaterDataReplacesEarlier)
{
    // The 9-byte LIST chunk's pad must be skipped, or the next chunk id would be read one byte
    // early. The later two-sample data chunk must replace the one-sample chunk before it.
    const auto wav = WavBuilder()
                         .fmt(1, 1, 8000, 16)
                         .chunk("LIST", {1, 2, 3, 4, 5, 6, 7, 8, 9}) // 9 bytes + pad
                         .data(pcm16({100}))
                         .data(pcm16({16384, 16384}))
                         .bytes();
    auto s = decodeWAVBytes(wav);
    ASSERT_TRUE(s.ok()) << s.error().text();
    EXPECT_EQ(s->frames, (std::vector<float>{0.5f, 0.5f}));
}

TEST(WavDecoder, WideBlockAlignReadsEachChannelAtItsSlot)
{
    // 16-bit stereo stored in 8-byte frames: each channel takes 4 bytes, the value in the first 2.
    const std::vector<std::uint8_t> data = {0x00, 0x40, 0xAA, 0xAA, 0x00, 0xC0, 0xBB, 0xBB};
    // The arguments are format, channels, bits and block align. With 8-byte frames, the 0xAAAA and
    // 0xBBBB filler in each slot's last two bytes must be ignored.
    auto frames = decodePCMFrames(1, 2, 16, 8, data);
    ASSERT_TRUE(frames.ok());
    EXPECT_EQ(frames.value(), (std::vector<float>{0.5f, -0.5f}));
}

TEST(WavDecoder, RejectsMalformedFilesWithTheirReason)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string error;
    };
    // Prepends a bare RIFF/WAVE header to tail bytes that need not form whole chunks.
    auto withHeader = [](std::vector<std::uint8_t> tail) {
        std::vector<std::uint8_t> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    // Each message is compared exactly, so its wording is part of what is tested. For example, the
    // 14-byte fmt chunk is short of the 16 bytes fmt() writes, and the chunk that claims 10 bytes
    // but holds 2 overruns the file, with its odd id quoted and the inner quote escaped.
    const std::vector<Case> cases = {
        {"too short", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V'}, "not a RIFF/WAVE file"},
        {"not RIFF", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "not a RIFF/WAVE file"},
        {"not WAVE", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, "not a RIFF/WAVE file"},
        {"chunk beyond end", WavBuilder().rawChunk("da\"a", 10, {1, 2}).bytes(),
         "chunk \"da\\\"a\" exceeds file length"},
        {"short fmt", WavBuilder().chunk("fmt ", std::vector<std::uint8_t>(14)).bytes(),
         "fmt chunk too short"},
        {"no fmt", WavBuilder().data(pcm16({1})).bytes(), "missing or invalid fmt chunk"},
        {"zero rate", WavBuilder().fmt(1, 1, 0, 16).data(pcm16({1})).bytes(),
         "missing or invalid fmt chunk"},
        {"zero channels", WavBuilder().fmt(1, 0, 8000, 16, 2).data(pcm16({1})).bytes(),
         "missing or invalid fmt chunk"},
        {"no data", WavBuilder().fmt(1, 1, 8000, 16).bytes(), "missing data chunk"},
        {"empty data", WavBuilder().fmt(1, 1, 8000, 16).data({}).bytes(), "missing data chunk"},
        {"three channels", WavBuilder().fmt(1, 3, 8000, 16).data(pcm16({1, 2, 3})).bytes(),
         "unsupported channel count 3"},
        {"unaligned data", WavBuilder().fmt(1, 2, 8000, 16).data(pcm16({1, 2, 3})).bytes(),
         "data chunk is not aligned to frame size"},
        {"extensible format", WavBuilder().fmt(65534, 1, 8000, 16).data(pcm16({1})).bytes(),
         "unsupported wav format 65534"},
        {"12-bit PCM", WavBuilder().fmt(1, 1, 8000, 12, 2).data(pcm16({1})).bytes(),
         "unsupported PCM bit depth 12"},
        {"64-bit float",
         WavBuilder().fmt(3, 1, 8000, 64).data(std::vector<std::uint8_t>(8)).bytes(),
         "unsupported float bit depth 64"},
        {"block align too small", WavBuilder().fmt(1, 2, 8000, 16, 2).data(pcm16({1, 2})).bytes(),
         "block align 2 too small for 2 channels of 16 bits"},
        {"garbage after header", withHeader({'x', 'y'}), "missing or invalid fmt chunk"},
        // A 1 Hz sound would be stretched 44,100 times when played.
        {"1 Hz", WavBuilder().fmt(1, 1, 1, 16).data(pcm16({1})).bytes(),
         "sample rate 1 Hz outside 8000 to 192000 Hz"},
        {"just below 8 kHz", WavBuilder().fmt(1, 1, 7999, 16).data(pcm16({1})).bytes(),
         "sample rate 7999 Hz outside 8000 to 192000 Hz"},
        {"just above 192 kHz", WavBuilder().fmt(1, 1, 192001, 16).data(pcm16({1})).bytes(),
         "sample rate 192001 Hz outside 8000 to 192000 Hz"},
        {"one frame over ten minutes",
         WavBuilder().fmt(1, 1, 8000, 8).data(std::vector<std::uint8_t>(8000 * 600 + 1)).bytes(),
         "sound longer than 10 minutes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = decodeWAVBytes(c.bytes);
        ASSERT_FALSE(s.ok());
        EXPECT_EQ(s.error().text(), c.error);
    }
}

TEST(WavDecoder, RateAndLengthLimitsAreInclusive)
{
    // Both ends of the 8000 to 192000 Hz range are accepted, while 7999 and 192001 are rejected
    // above.
    for (std::uint32_t rate : {8000u, 192000u}) {
        const auto s = decodeWAVBytes(WavBuilder().fmt(1, 1, rate, 16).data(pcm16({1})).bytes());
        ASSERT_TRUE(s.ok()) << rate << ": " << s.error().text();
        EXPECT_EQ(s->sampleRate, rate);
    }
    // 8-bit mono at 8000 Hz stores one byte per frame, so 8000 * 600 bytes is exactly ten minutes,
    // one byte fewer than the rejected case.
    const auto tenMinutes = decodeWAVBytes(
        WavBuilder().fmt(1, 1, 8000, 8).data(std::vector<std::uint8_t>(8000 * 600)).bytes());
    ASSERT_TRUE(tenMinutes.ok()) << tenMinutes.error().text();
    EXPECT_EQ(tenMinutes->frames.size(), 8000u * 600u);
}

TEST(WavDecoder, ZeroBlockAlignIsRejected)
{
    // The fmt helper computes the block alignment, so this one is written by hand.
    std::vector<std::uint8_t> fmt;
    // The fmt fields in order are format 1, one channel, 8000 Hz, byte rate 16000, block align 0
    // and 16 bits.
    WavBuilder::put16(fmt, 1);
    WavBuilder::put16(fmt, 1);
    WavBuilder::put32(fmt, 8000);
    WavBuilder::put32(fmt, 16000);
    WavBuilder::put16(fmt, 0);
    WavBuilder::put16(fmt, 16);
    const auto wav = WavBuilder().chunk("fmt ", fmt).data(pcm16({1})).bytes();
    auto s = decodeWAVBytes(wav);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().text(), "invalid block align");
}

TEST(WavDecoder, FileErrorsNameThePath)
{
    // The message ends with the system's error text for the failed open.
    auto missing = decodeWAV("/nonexistent/dir/a.wav");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().text(),
              "audio: open wav \"/nonexistent/dir/a.wav\": No such file or directory");

    const std::string path = ::testing::TempDir() + "corvanta_bad.wav";
    // The RIFF tag and size bytes are present, but the form type is not WAVE.
    std::ofstream(path, std::ios::binary) << "RIFF1234WAVX";
    auto bad = decodeWAV(path);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().text(), "audio: parse wav \"" + path + "\": not a RIFF/WAVE file");
    // Removes the temporary file so a rerun starts without it.
    std::remove(path.c_str());
}
