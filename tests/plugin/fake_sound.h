#pragma once

#include "core/clock.h"
#include "plugin/sound_engine.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace corvanta::plugin::testing {

// A sound engine that records what it is asked to play, stamped with the clock's time.
class FakeSound final : public SoundEngine
{
public:
    struct Call
    {
        std::string op;        // "note", "wav" or "stop"
        std::int64_t what = 0; // note number or sample id
        double level = 0;      // velocity or gain
        double extra = 0;      // duration in ms or pitch shift
        std::chrono::nanoseconds at{};
    };

    explicit FakeSound(core::Clock* clock = nullptr) : clock_(clock) {}

    core::Status LoadSoundfont(const std::string& path) override
    {
        if (path.ends_with(".sf2"))
            return {};
        return core::Error("audio: open soundfont \"" + path + "\": no such file");
    }
    core::Result<std::int64_t> LoadWAV(const std::string& path) override
    {
        if (!path.ends_with(".wav"))
            return core::Error("audio: open wav: no such file");
        std::lock_guard lock(mu_);
        return ++wavs_;
    }
    void PlayNote(int note, double velocity, std::int64_t durationMs) override
    {
        record({"note", note, velocity, static_cast<double>(durationMs), now()});
    }
    void PlayWAV(std::int64_t sampleID, double gain, double semitones) override
    {
        record({"wav", sampleID, gain, semitones, now()});
    }
    void StopAllNotes() override { record({"stop", 0, 0, 0, now()}); }
    void SetPluginOverride(bool on) override
    {
        std::lock_guard lock(mu_);
        override_ = on;
    }

    bool pluginOverride()
    {
        std::lock_guard lock(mu_);
        return override_;
    }
    std::vector<Call> calls()
    {
        std::lock_guard lock(mu_);
        return calls_;
    }
    // Blocks until `n` calls were recorded; false after 10 s.
    bool awaitCalls(std::size_t n)
    {
        std::unique_lock lock(mu_);
        return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return calls_.size() >= n; });
    }

private:
    std::chrono::nanoseconds now()
    {
        return clock_ != nullptr ? clock_->Now() : std::chrono::nanoseconds(0);
    }
    void record(Call c)
    {
        {
            std::lock_guard lock(mu_);
            calls_.push_back(std::move(c));
        }
        cv_.notify_all();
    }

    core::Clock* clock_;
    // Guards every field below; tasks play while the test reads.
    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<Call> calls_;
    std::int64_t wavs_ = 0;
    bool override_ = false;
};

} // namespace corvanta::plugin::testing
