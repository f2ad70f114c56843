#pragma once

#include "audio/audio_output.h"

#include <chrono>
#include <cstddef>
#include <vector>

namespace corvanta::audio {

// An output without a device: the test pulls mixed frames itself and reads them afterwards.
class CaptureOutput final : public AudioOutput
{
public:
    CaptureOutput() = default;

    // Makes the next Open fail with `error` (to exercise the engine's failure path).
    void FailNextOpen(core::Error error);

    core::Status Open(Mixer& mixer) override;
    void Close() override;
    bool isOpen() const { return mixer_ != nullptr; }

    // Mixes `frames` frames and appends them to the capture. First waits, up to `wait`, until
    // every playing stream has rendered that far, so the capture does not depend on how fast
    // the render workers happen to be scheduled. Returns false when the output is not open.
    bool Pull(std::size_t frames, std::chrono::milliseconds wait = std::chrono::seconds(5));

    // Everything pulled so far, interleaved stereo.
    const std::vector<float>& captured() const { return captured_; }
    void clear() { captured_.clear(); }
    Mixer* mixer() const { return mixer_; }

private:
    Mixer* mixer_ = nullptr;
    bool failNext_ = false;
    core::Error failure_;
    std::vector<float> captured_;
};

} // namespace corvanta::audio
