#pragma once

#include "audio/audio_player.h"
#include "audio/builtin_soundfont.h"
#include "audio/capture_output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace corvanta::audio::testing {

// An engine whose output is a capture the test pulls by hand.
struct CapturedEngine
{
    CapturedEngine()
    {
        auto capture = std::make_unique<CaptureOutput>();
        out = capture.get();
        player = std::make_unique<AudioPlayer>(std::move(capture));
    }

    void loadPiano() { ASSERT_TRUE(player->LoadSoundfontBytes(builtinSoundFont()).ok()); }

    // Waits until `n` streams have reached the mixer.
    bool waitForStreams(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (player->mixer().activeStreams() < n) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return true;
    }

    // Pulls in device-sized blocks until every stream has played out; returns the frames pulled.
    std::size_t pullUntilQuiet(std::size_t limitFrames = 44100 * 20)
    {
        std::size_t pulled = 0;
        while (player->mixer().activeStreams() > 0 && pulled < limitFrames) {
            out->Pull(1024);
            pulled += 1024;
        }
        return pulled;
    }

    CaptureOutput* out = nullptr;
    std::unique_ptr<AudioPlayer> player;
};

// Index of the last frame with a non-zero value on either side; -1 when all are silent.
inline long lastSoundingFrame(const std::vector<float>& interleaved)
{
    for (std::size_t i = interleaved.size(); i-- > 0;)
        if (interleaved[i] != 0.0f)
            return static_cast<long>(i / 2);
    return -1;
}

inline double peak(const std::vector<float>& v, std::size_t fromFrame = 0,
                   std::size_t toFrame = SIZE_MAX)
{
    double p = 0;
    for (std::size_t i = 2 * fromFrame; i < v.size() && i < 2 * toFrame; ++i)
        p = std::max(p, static_cast<double>(std::abs(v[i])));
    return p;
}

} // namespace corvanta::audio::testing
