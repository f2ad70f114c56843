#pragma once

#include "playback/loop.h"
#include "playback/playback.h"
#include "playback/position.h"
#include "playback/speed_trainer.h"

#include <optional>

namespace corvanta::shell {

// The practice controls: the passage chosen by shift-click or drag, the loop over it (L), the
// count-in and the speed trainer. Each change is handed to the sequencer at once, so a running
// playback takes it up at its next beat. UI thread only.
class Practice
{
public:
    explicit Practice(playback::Playback& playback);
    Practice(const Practice&) = delete;
    Practice& operator=(const Practice&) = delete;

    // A plain click on a beat: where the next shift-click or drag starts from.
    void Anchor(playback::Position at);
    // A shift-click or a drag to `to`: the passage from the anchor (or from `to` itself when
    // there is none) to `to`. A loop that is on follows the new passage.
    void ExtendTo(playback::Position to);
    std::optional<playback::LoopRange> Selection() const { return selection_; }

    // L: turns the loop on over the passage, or without one over the whole measure of `here`
    // (the start or playing position); turns it off when it is on. Returns whether it is on;
    // with neither a passage nor a position it stays off.
    bool ToggleLoop(playback::Position here);
    bool LoopOn() const { return loopOn_; }

    void SetCountIn(bool on);
    bool CountIn() const { return countIn_; }

    // The speed trainer's settings; none turns it off.
    void SetTrainer(std::optional<playback::TrainerSettings> settings);
    std::optional<playback::TrainerSettings> Trainer() const { return trainer_; }

    // A song was opened or closed: the passage and the loop are forgotten; the count-in and the
    // trainer stay as the user set them.
    void SongChanged();

private:
    void pushLoop();

    playback::Playback& playback_;
    playback::Position anchor_;
    std::optional<playback::LoopRange> selection_;
    bool loopOn_ = false;
    bool countIn_ = false;
    std::optional<playback::TrainerSettings> trainer_;
};

} // namespace corvanta::shell
