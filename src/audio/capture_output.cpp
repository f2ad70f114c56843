/*
 * A device-less output for tests: Open records the mixer, Pull mixes requested frames into a
 * growing stereo capture, and Close detaches the mixer so Pull returns false.
 */
#include "audio/capture_output.h"

#include "audio/mixer.h"

#include <thread>

namespace corvanta::audio {

void CaptureOutput::FailNextOpen(core::Error error)
{
    failNext_ = true;
    failure_ = std::move(error);
}

core::Status CaptureOutput::Open(Mixer& mixer)
{
    // The failure is one-shot: it applies to a single Open and leaves the output closed.
    if (failNext_) {
        failNext_ = false;
        return failure_;
    }
    mixer_ = &mixer;
    return {};
}

void CaptureOutput::Close()
{
    mixer_ = nullptr;
}

bool CaptureOutput::Pull(std::size_t frames, std::chrono::milliseconds wait)
{
    if (mixer_ == nullptr)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // After the deadline it mixes anyway, so streams not yet rendered that far come out short.
    while (!mixer_->Ready(frames) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    const std::size_t start = captured_.size();
    // Two floats per frame for interleaved stereo, so 256 frames append 512 floats.
    captured_.resize(start + 2 * frames);
    mixer_->Mix(captured_.data() + start, frames);
    return true;
}

} // namespace corvanta::audio
