#pragma once

#include <cstdint>
#include <vector>

namespace corvanta::audio {

// One decoded WAV file.
struct AudioSample
{
    std::int64_t sampleRate = 0; // frames per second, from the format chunk
    std::int64_t channels = 0;   // 1 or 2
    // Every sample in -1..1, interleaved by frame; size is frame count × channels.
    std::vector<float> frames;

    std::size_t frameCount() const
    {
        return channels > 0 ? frames.size() / static_cast<std::size_t>(channels) : 0;
    }
};

} // namespace corvanta::audio
