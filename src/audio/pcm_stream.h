#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace corvanta::audio {

// One sound on its way to the output: a buffer of interleaved stereo frames that a render
// worker fills from the front while the mixer plays it. The worker is the only writer of the
// frames and of `rendered`; the mixer is the only one to move the play cursor and to release
// the stream. The buffer is allocated once, up front, so the mixer never allocates or frees.
class PcmStream
{
public:
    PcmStream(std::int64_t generation, std::size_t frames);
    PcmStream(const PcmStream&) = delete;
    PcmStream& operator=(const PcmStream&) = delete;

    std::int64_t generation() const { return generation_; }
    std::size_t capacity() const { return capacity_; }
    // The output frame (the mixer's count of frames mixed) the stream starts at; 0, or any
    // frame already mixed, starts it in the next mix. Set before the stream joins the mixer.
    std::uint64_t startFrame() const { return startFrame_; }
    void setStartFrame(std::uint64_t frame) { startFrame_ = frame; }

    // Producer side.
    float* frame(std::size_t index) { return data_.get() + 2 * index; }
    // Makes frames [0, frames) visible to the mixer.
    void publish(std::size_t frames) { rendered_.store(frames, std::memory_order_release); }
    // No frame will follow the published ones.
    void finish() { finished_.store(true, std::memory_order_release); }
    // Frames already played, for pacing the render ahead of playback.
    std::size_t played() const { return cursor_.load(std::memory_order_relaxed); }
    // True once the mixer has let go of the stream; it may be freed then.
    bool released() const { return released_.load(std::memory_order_acquire); }

    // Mixer side. Adds up to `frames` frames into `out` and returns how many it added.
    std::size_t mixInto(float* out, std::size_t frames);
    // True when everything that will ever be rendered has been played.
    bool drained() const;
    // True when `frames` more frames are ready or no more will come.
    bool canSupply(std::size_t frames) const;
    void release() { released_.store(true, std::memory_order_release); }

private:
    const std::int64_t generation_;
    const std::size_t capacity_;
    std::uint64_t startFrame_ = 0;
    std::unique_ptr<float[]> data_;
    std::atomic<std::size_t> rendered_{0};
    std::atomic<std::size_t> cursor_{0};
    std::atomic<bool> finished_{false};
    std::atomic<bool> released_{false};
};

} // namespace corvanta::audio
