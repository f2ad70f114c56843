// Feeds arbitrary bytes to the WAV decoder. Any success must describe a consistent sample:
// one or two channels, a positive rate, and every value inside -1..1.
#include "audio/wav_decoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto sample = corvanta::audio::decodeWAVBytes({data, size});
    if (!sample.ok())
        return 0;
    if (sample->channels < 1 || sample->channels > 2 || sample->sampleRate <= 0)
        std::abort();
    if (sample->frames.size() % static_cast<std::size_t>(sample->channels) != 0)
        std::abort();
    for (const float v : sample->frames)
        if (!(v >= -1.0f && v <= 1.0f))
            std::abort();
    return 0;
}
