/*
 * Runs a tempo ramp for a looped passage. Settings are sanitized both on construction and on every
 * Adjust, and Restart puts the percentage back at the start. PassCompleted counts passes and, on
 * every everyPasses-th pass, moves the percentage one step toward the target without going past
 * it.
 */
#include "playback/speed_trainer.h"

#include <algorithm>

namespace corvanta::playback {

TrainerSettings TrainerSettings::sanitized() const
{
    TrainerSettings s = *this;
    s.startPercent = std::clamp(s.startPercent, kMinTrainerPercent, kMaxTrainerPercent);
    s.targetPercent = std::clamp(s.targetPercent, kMinTrainerPercent, kMaxTrainerPercent);
    s.stepPercent = std::clamp<std::int64_t>(s.stepPercent, 1, kMaxTrainerPercent);
    s.everyPasses = std::clamp<std::int64_t>(s.everyPasses, 1, 1000);
    return s;
}

SpeedTrainer::SpeedTrainer(TrainerSettings settings) : settings_(settings.sanitized())
{
    Restart();
}

void SpeedTrainer::Restart()
{
    percent_ = settings_.startPercent;
    passes_ = 0;
}

std::int64_t SpeedTrainer::PassCompleted()
{
    ++passes_;
    // With everyPasses 3, passes 1 and 2 keep the percentage and pass 3 moves it; the count is
    // never reset here, so the next move comes at pass 6.
    if (passes_ % settings_.everyPasses != 0)
        return percent_;
    const std::int64_t target = settings_.targetPercent;
    // Step 10 from 95 toward 100 stops at 100, not 105; the max below holds a falling ramp at its
    // target the same way.
    if (percent_ < target)
        percent_ = std::min(percent_ + settings_.stepPercent, target);
    else if (percent_ > target)
        percent_ = std::max(percent_ - settings_.stepPercent, target);
    return percent_;
}

void SpeedTrainer::Adjust(TrainerSettings settings)
{
    const TrainerSettings next = settings.sanitized();
    // Only a changed start restarts; a new step, pass count or target keeps passes_.
    const bool restart = next.startPercent != settings_.startPercent;
    settings_ = next;
    if (restart) {
        Restart();
        return;
    }
    // The percentage reached stays, but never beyond the target on the ramp's side.
    const std::int64_t lo = std::min(settings_.startPercent, settings_.targetPercent);
    const std::int64_t hi = std::max(settings_.startPercent, settings_.targetPercent);
    percent_ = std::clamp(percent_, lo, hi);
}

} // namespace corvanta::playback
