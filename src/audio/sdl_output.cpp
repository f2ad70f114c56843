#include "audio/sdl_output.h"

#include "audio/mixer.h"
#include "audio/output_format.h"

#include <SDL.h>

#include <cstdlib>
#include <string>

namespace corvanta::audio {

SdlOutput::SdlOutput(int framesPerCallback) : framesPerCallback_(framesPerCallback) {}

SdlOutput::~SdlOutput()
{
    Close();
}

void SdlOutput::PrepareEnvironment()
{
    ::setenv("PULSE_LATENCY_MSEC", std::to_string(kServerBufferMs).c_str(), 0);
}

void SdlOutput::callback(void* userdata, std::uint8_t* stream, int len)
{
    auto* mixer = static_cast<Mixer*>(userdata);
    const auto frames = static_cast<std::size_t>(len) / (kChannels * sizeof(float));
    mixer->Mix(reinterpret_cast<float*>(stream), frames);
}

core::Status SdlOutput::Open(Mixer& mixer)
{
    if (device_ != 0)
        return {};
    if (!subsystem_) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return core::Error(SDL_GetError());
        subsystem_ = true;
    }
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = kChannels;
    // 512 frames (11.6 ms) by default. What is already queued at the sound server still plays:
    // a stop is heard within that period plus the server's buffer (see PrepareEnvironment).
    want.samples = static_cast<Uint16>(framesPerCallback_ > 0 ? framesPerCallback_ : 512);
    want.callback = &SdlOutput::callback;
    want.userdata = &mixer;
    // No allowed changes: SDL converts when the card wants another format, so the mixer
    // always works at 44,100 Hz stereo float.
    const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (dev == 0)
        return core::Error(SDL_GetError());
    device_ = dev;
    SDL_PauseAudioDevice(dev, 0);
    return {};
}

void SdlOutput::Close()
{
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_); // waits for a running callback to return
        device_ = 0;
    }
    if (subsystem_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_ = false;
    }
}

} // namespace corvanta::audio
