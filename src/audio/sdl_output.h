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

    // Asks the PulseAudio client library (also PipeWire's PulseAudio service) to keep
    // `kServerBufferMs` of audio queued at the sound server unless the user chose otherwise
    // (`PULSE_LATENCY_MSEC`). SDL otherwise asks for one callback's worth, 11.6 ms: a busy
    // moment that long leaves a gap in the output, and every later note is heard that much
    // late. Changes the environment, so it runs first thing in `main`, before any thread.
    static void PrepareEnvironment();
    static constexpr int kServerBufferMs = 46;

private:
    static void callback(void* userdata, std::uint8_t* stream, int len);

    int framesPerCallback_;
    std::uint32_t device_ = 0;
    bool subsystem_ = false;
};

} // namespace corvanta::audio
