#include "audio/mixer.h"

#include <algorithm>

namespace corvanta::audio {

Mixer::Mixer(const std::atomic<std::int64_t>& generation) : generation_(generation) {}

bool Mixer::Add(PcmStream* stream)
{
    if (closed_.load(std::memory_order_acquire))
        return false;
    for (std::size_t i = 0; i < kMaxStreams; ++i) {
        PcmStream* expected = nullptr;
        if (!slots_[i].compare_exchange_strong(expected, stream, std::memory_order_acq_rel))
            continue;
        // A Close that ran between the check above and the exchange may have missed the slot:
        // take the stream back unless Close has already released it.
        if (closed_.load(std::memory_order_acquire)) {
            PcmStream* mine = stream;
            if (slots_[i].compare_exchange_strong(mine, nullptr, std::memory_order_acq_rel))
                return false;
        }
        return true;
    }
    return false;
}

void Mixer::releaseSlot(std::size_t i, PcmStream* s)
{
    // Empty the slot before releasing: once released, the owner may free the stream.
    slots_[i].store(nullptr, std::memory_order_release);
    s->release();
}

void Mixer::Mix(float* out, std::size_t frames)
{
    std::fill(out, out + 2 * frames, 0.0f);
    const std::int64_t current = generation_.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < kMaxStreams; ++i) {
        PcmStream* s = slots_[i].load(std::memory_order_acquire);
        if (s == nullptr)
            continue;
        if (s->generation() != current) {
            releaseSlot(i, s);
            continue;
        }
        s->mixInto(out, frames);
        if (s->drained())
            releaseSlot(i, s);
    }
    for (std::size_t i = 0; i < 2 * frames; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    framesMixed_.fetch_add(frames, std::memory_order_relaxed);
}

void Mixer::Close()
{
    closed_.store(true, std::memory_order_release);
    for (std::size_t i = 0; i < kMaxStreams; ++i) {
        PcmStream* s = slots_[i].exchange(nullptr, std::memory_order_acq_rel);
        if (s != nullptr)
            s->release();
    }
}

std::size_t Mixer::activeStreams() const
{
    std::size_t n = 0;
    for (const auto& slot : slots_)
        n += slot.load(std::memory_order_acquire) != nullptr;
    return n;
}

bool Mixer::Ready(std::size_t frames) const
{
    const std::int64_t current = generation_.load(std::memory_order_acquire);
    for (const auto& slot : slots_) {
        const PcmStream* s = slot.load(std::memory_order_acquire);
        if (s != nullptr && s->generation() == current && !s->canSupply(frames))
            return false;
    }
    return true;
}

} // namespace corvanta::audio
