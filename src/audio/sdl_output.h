#pragma once

#include "audio/audio_output.h"

#include <cstdint>

namespace corvanta::audio {

// The sound card through SDL2: one device, 32-bit float stereo at 44,100 Hz, whose callback
// runs the mixer.
class SdlOutput final : public AudioOutput
{
public:
    // `framesPerCallback` is the device buffer size; 0 means 512 frames.
    explicit SdlOutput(int framesPerCallback = 0);
    ~SdlOutput() override;

    core::Status Open(Mixer& mixer) override;
    void Close() override;

private:
    static void callback(void* userdata, std::uint8_t* stream, int len);

    int framesPerCallback_;
    std::uint32_t device_ = 0;
    bool subsystem_ = false;
};

} // namespace corvanta::audio
