#include "audio/mixer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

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

namespace {

// Recovery of the limiter's gain: about a tenth of a second to come most of the way back.
const float kRelease = 1.0f - std::exp(-1.0f / (0.1f * 44100.0f));

} // namespace

// The level follower: recent peaks fade over about a second; the gain sinks over about 20 ms
// and climbs over about 3 s.
const float kEnvelopeDecay = std::exp(-1.0f / (1.0f * 44100.0f));
const float kGainFall = 1.0f - std::exp(-1.0f / (0.02f * 44100.0f));
const float kGainRise = 1.0f - std::exp(-1.0f / (3.0f * 44100.0f));

Limiter::Limiter(float gain, float ceiling, float target, float maxGain)
    : gain_(gain > 0.0f ? gain : 0.0f), ceiling_(std::clamp(ceiling, 0.01f, 1.0f)),
      target_(std::max(target, 0.0f)), maxGain_(std::max(maxGain, 1.0f))
{
}

float Limiter::step(float current, float peak, float ceiling)
{
    const float want = peak > ceiling ? ceiling / peak : 1.0f;
    if (want < current)
        return want;
    return current + (want - current) * kRelease;
}

void Limiter::process(float* out, std::size_t frames)
{
    if (gain_ <= 0.0f) {
        for (std::size_t i = 0; i < 2 * frames; ++i)
            out[i] = std::clamp(out[i], -1.0f, 1.0f);
        return;
    }
    for (std::size_t f = 0; f < frames; ++f) {
        float& l = out[2 * f];
        float& r = out[2 * f + 1];
        if (target_ > 0.0f) {
            envelope_ = std::max(std::max(std::fabs(l), std::fabs(r)), envelope_ * kEnvelopeDecay);
            const float want =
                envelope_ > 0.0f ? std::clamp(target_ / envelope_, 1.0f, maxGain_) : maxGain_;
            gain_ += (want - gain_) * (want < gain_ ? kGainFall : kGainRise);
        }
        l *= gain_;
        r *= gain_;
        limit_ = step(limit_, std::max(std::fabs(l), std::fabs(r)), ceiling_);
        l = std::clamp(l * limit_, -1.0f, 1.0f);
        r = std::clamp(r * limit_, -1.0f, 1.0f);
    }
}

void Mixer::SetLimiter(const Limiter& limiter)
{
    std::lock_guard lock(wantMu_);
    wanted_ = limiter;
    limiterChanged_.store(true, std::memory_order_release);
}

void Mixer::Mix(float* out, std::size_t frames)
{
    const std::uint64_t now = framesMixed_.load(std::memory_order_relaxed);
    clock_.Observe(std::chrono::steady_clock::now().time_since_epoch().count(), now);
    period_.store(frames, std::memory_order_relaxed);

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
        // A stream due later in this mix starts at its own frame; one due after it waits.
        std::size_t offset = 0;
        if (s->startFrame() > now) {
            if (s->startFrame() >= now + frames)
                continue;
            offset = static_cast<std::size_t>(s->startFrame() - now);
        }
        s->mixInto(out + 2 * offset, frames - offset);
        if (s->drained())
            releaseSlot(i, s);
    }
    // The device thread never waits: a change being written is taken up by a later mix.
    if (limiterChanged_.load(std::memory_order_acquire)) {
        std::unique_lock lock(wantMu_, std::try_to_lock);
        if (lock.owns_lock()) {
            limiter_ = wanted_;
            limiterChanged_.store(false, std::memory_order_release);
        }
    }
    limiter_.process(out, frames);
    framesMixed_.fetch_add(frames, std::memory_order_release);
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
    const std::uint64_t now = framesMixed_.load(std::memory_order_relaxed);
    for (const auto& slot : slots_) {
        const PcmStream* s = slot.load(std::memory_order_acquire);
        if (s == nullptr || s->generation() != current || s->startFrame() >= now + frames)
            continue;
        const std::size_t offset =
            s->startFrame() > now ? static_cast<std::size_t>(s->startFrame() - now) : 0;
        if (!s->canSupply(frames - offset))
            return false;
    }
    return true;
}

} // namespace corvanta::audio
