#pragma once

#include <cstdint>

namespace corvanta::playback {

// Bounds of the trainer's percentages of the chosen tempo.
inline constexpr std::int64_t kMinTrainerPercent = 10;
inline constexpr std::int64_t kMaxTrainerPercent = 400;

// A tempo ramp for a looped passage: start at a percentage of the chosen tempo and move by a
// step every `everyPasses` passes until the target is reached.
struct TrainerSettings
{
    std::int64_t startPercent = 60;
    std::int64_t stepPercent = 10;
    std::int64_t everyPasses = 1;
    std::int64_t targetPercent = 100;

    // The settings held to what the trainer can play: percentages within the bounds, a step of
    // at least 1 and at least one pass per step.
    TrainerSettings sanitized() const;

    bool operator==(const TrainerSettings&) const = default;
};

// Counts the passes of a loop and says at what percentage of the chosen tempo the next one
// plays. A target below the start slows the passage down step by step instead.
class SpeedTrainer
{
public:
    explicit SpeedTrainer(TrainerSettings settings = {});

    const TrainerSettings& Settings() const { return settings_; }
    // The percentage the current pass plays at.
    std::int64_t Percent() const { return percent_; }
    // Passes completed since the trainer was set up or restarted.
    std::int64_t Passes() const { return passes_; }
    bool AtTarget() const { return percent_ == settings_.targetPercent; }

    // A pass ended; returns the percentage of the next one.
    std::int64_t PassCompleted();
    // Back to the start percentage with no pass counted.
    void Restart();
    // New settings while playing: a new start percentage restarts the ramp; otherwise the pass
    // count and the percentage reached are kept, held within the new target.
    void Adjust(TrainerSettings settings);

private:
    TrainerSettings settings_;
    std::int64_t percent_ = 100;
    std::int64_t passes_ = 0;
};

} // namespace corvanta::playback
