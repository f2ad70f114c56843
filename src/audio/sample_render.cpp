/*
 * Resamples an AudioSample to the 44,100 Hz stereo output by linear interpolation. sampleStep sets
 * the read advance per output frame, sampleOutputFrames sizes the result, and renderSampleInto
 * walks the sample, scaling and clamping each value. renderSamplePCM wraps this in a vector and
 * drops the result if the generation counter changes mid-render.
 */
#include "audio/sample_render.h"

#include "audio/output_format.h"

#include <algorithm>
#include <cmath>

namespace corvanta::audio {

std::pair<float, float> sampleFrameAt(const AudioSample& sample, double position)
{
    const std::size_t n = sample.frameCount();
    const auto& f = sample.frames;
    // Any channel count other than 2 is read as one value per frame, copied to both sides.
    const bool stereo = sample.channels == 2;
    if (n == 0)
        return {0.0f, 0.0f};
    if (n == 1)
        return stereo ? std::pair{f[0], f[1]} : std::pair{f[0], f[0]};

    const double last = static_cast<double>(n - 1);
    // Clamping keeps i1 within the sample. Example: position 2.25 gives i0 = 2, i1 = 3, t = 0.25,
    // so the value is 0.75·f[2] + 0.25·f[3]. NaN reads frame 0.
    const double p = std::isnan(position) ? 0.0 : std::clamp(position, 0.0, last);
    const auto i0 = static_cast<std::size_t>(p);
    const std::size_t i1 = std::min(i0 + 1, n - 1);
    const double t = p - static_cast<double>(i0);
    const auto lerp = [t](float a, float b) { return static_cast<float>(a + t * (b - a)); };
    if (!stereo) {
        const float v = lerp(f[i0], f[i1]);
        return {v, v};
    }
    return {lerp(f[2 * i0], f[2 * i1]), lerp(f[2 * i0 + 1], f[2 * i1 + 1])};
}

double sampleStep(const AudioSample& sample, double pitchShift)
{
    // Example: a 22,050 Hz sample shifted up 12 semitones steps 0.5 × 2 = 1.0 per output frame.
    const double step =
        static_cast<double>(sample.sampleRate) / kSampleRate * std::pow(2.0, pitchShift / 12.0);
    // NaN and non-positive steps would never advance; they play at the stored rate instead.
    return step > 0.0 ? step : 1.0;
}

std::size_t sampleOutputFrames(const AudioSample& sample, double pitchShift)
{
    const std::size_t n = sample.frameCount();
    if (n == 0)
        return 0;
    // Example: 1,000 frames at step 0.5 give 2,000 output frames.
    const double frames = std::ceil(static_cast<double>(n) / sampleStep(sample, pitchShift));
    // A step so small that the length has no integer form cannot be rendered at all.
    if (!(frames < 0x1p52))
        return 0;
    return frames < 1.0 ? 1 : static_cast<std::size_t>(frames);
}

std::size_t renderSampleInto(const AudioSample& sample, double volume, double pitchShift,
                             std::span<float> out,
                             const std::function<bool(std::size_t)>& keepGoing)
{
    // The count is capped by the span's size, so a short `out` truncates the render rather than
    // overrunning it.
    const std::size_t total = std::min(sampleOutputFrames(sample, pitchShift), out.size() / 2);
    const double step = sampleStep(sample, pitchShift);
    const double last = static_cast<double>(sample.frameCount()) - 1.0;
    double p = 0.0;
    const auto scale = [volume](float v) {
        const auto s = static_cast<float>(v * volume);
        return std::isnan(s) ? 0.0f : std::clamp(s, -1.0f, 1.0f);
    };
    for (std::size_t i = 0; i < total; ++i) {
        // The check also runs at frame 0, so a cancelled render can return 0.
        if (i % 1024 == 0 && !keepGoing(i))
            return i;
        const auto [l, r] = sampleFrameAt(sample, p);
        out[2 * i] = scale(l);
        out[2 * i + 1] = scale(r);
        // The position is held at the last frame, so the final frames after ceil rounding repeat
        // it instead of reading past the end.
        p = std::min(p + step, last);
    }
    return total;
}

std::vector<float> renderSamplePCM(const AudioSample& sample, std::int64_t generation,
                                   double volume, double pitchShift,
                                   const std::atomic<std::int64_t>& generationCounter)
{
    std::vector<float> out(2 * sampleOutputFrames(sample, pitchShift));
    const std::size_t done = renderSampleInto(sample, volume, pitchShift, out, [&](std::size_t) {
        return generationCounter.load(std::memory_order_acquire) == generation;
    });
    // Any shortfall, meaning a cancelled render, gives an empty vector rather than truncated
    // audio.
    if (done * 2 != out.size())
        return {};
    return out;
}

} // namespace corvanta::audio
