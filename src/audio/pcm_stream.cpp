/*
 * Carries out a one-writer, one-reader handoff. The worker publishes rendered frames and the
 * finished flag with release stores, and the mixer reads them with acquire loads while advancing
 * its own cursor.
 */
#include "audio/pcm_stream.h"

#include <algorithm>

namespace corvanta::audio {

PcmStream::PcmStream(std::int64_t generation, std::size_t frames)
    : generation_(generation), capacity_(frames), data_(new float[2 * frames])
{
}

std::size_t PcmStream::mixInto(float* out, std::size_t frames)
{
    const std::size_t cursor = cursor_.load(std::memory_order_relaxed);
    const std::size_t ready = rendered_.load(std::memory_order_acquire);
    // Only published frames are added. Example: with 300 rendered, cursor 200 and 256 asked for,
    // it adds 100. The short count shows that the stream ran dry.
    const std::size_t n = std::min(frames, ready - cursor);
    const float* src = data_.get() + 2 * cursor;
    for (std::size_t i = 0; i < 2 * n; ++i)
        out[i] += src[i];
    cursor_.store(cursor + n, std::memory_order_relaxed);
    return n;
}

bool PcmStream::drained() const
{
    // `finished_` first: once it is seen, `rendered_` holds its final value.
    if (!finished_.load(std::memory_order_acquire))
        return false;
    return cursor_.load(std::memory_order_relaxed) >= rendered_.load(std::memory_order_acquire);
}

bool PcmStream::canSupply(std::size_t frames) const
{
    // A finished stream always qualifies, even with fewer frames left, because a short mix then
    // just ends it.
    if (finished_.load(std::memory_order_acquire))
        return true;
    return rendered_.load(std::memory_order_acquire) - cursor_.load(std::memory_order_relaxed) >=
           frames;
}

} // namespace corvanta::audio
