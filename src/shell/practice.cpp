/*
 * Holds the practice state and copies each loop, count-in and trainer change into playback.
 * Playback receives the selection as its loop only while loopOn_ is set. pushLoop runs after each
 * change that affects what playback should loop.
 */
#include "shell/practice.h"

namespace corvanta::shell {

using playback::LoopRange;
using playback::Position;

Practice::Practice(playback::Playback& playback) : playback_(playback) {}

void Practice::Anchor(Position at)
{
    anchor_ = at;
}

void Practice::ExtendTo(Position to)
{
    if (!to.valid())
        return;
    selection_ = LoopRange::between(anchor_.valid() ? anchor_ : to, to);
    if (!anchor_.valid())
        anchor_ = to;
    if (loopOn_)
        pushLoop();
}

bool Practice::ToggleLoop(Position here)
{
    if (loopOn_) {
        loopOn_ = false;
        pushLoop();
        return false;
    }
    if (!selection_) {
        if (!here.valid())
            return false;
        // An end at beat -1 makes the loop run through the whole measure.
        selection_ = LoopRange{{here.measure, 0}, {here.measure, -1}};
    }
    loopOn_ = true;
    pushLoop();
    return true;
}

void Practice::SetCountIn(bool on)
{
    countIn_ = on;
    playback_.SetCountIn(on);
}

void Practice::SetTrainer(std::optional<playback::TrainerSettings> settings)
{
    // Settings are sanitized before they are stored, so Trainer() returns what playback received
    // rather than what was passed in.
    trainer_ = settings ? std::optional(settings->sanitized()) : std::nullopt;
    playback_.SetTrainer(trainer_);
}

void Practice::SongChanged()
{
    anchor_ = Position{};
    selection_.reset();
    loopOn_ = false;
    pushLoop();
}

void Practice::pushLoop()
{
    playback_.SetLoop(loopOn_ ? selection_ : std::nullopt);
}

} // namespace corvanta::shell
