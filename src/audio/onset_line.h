#pragma once

#include <cstdint>

namespace corvanta::audio {

// The output frames at which timed notes start.
//
// The device clock answers where the output is at a given moment, but its line still moves as
// it learns, and notes placed along it would move with it. The beat grid must be straight:
// notes are placed along one straight line at the device's measured rate, drawn through the
// clock's estimate (plus the lead a note needs) when the first note comes. The line is kept,
// except that:
//  - a note that came on time would be placed where the output's next mix may reach before the
//    note is rendered: the line moves later by what is missing, and the notes after it keep
//    their spacing;
//  - the clock reports a measured rate, first a while after the output opens and then as it
//    learns more: the line takes it from the next note on, without a step (the clock reports
//    only rates its measurements agree on, so these changes are a few parts per million);
//  - a pause of `kPauseSeconds` with no note, where a change is not heard: the line takes the
//    rate measured by then, and is drawn again through the clock if it is more than
//    `kMaxDriftSeconds` away;
//  - the clock is more than `kLostSeconds` away at any time (the device stalled or was opened
//    again): the line is drawn again through the clock.
//
// Not thread-safe: the caller holds its own lock around `Place`.
class OnsetLine
{
public:
    static constexpr double kMaxDriftSeconds = 0.03;
    static constexpr double kPauseSeconds = 2.0;
    static constexpr double kLostSeconds = 0.25;
    // What a note needs beyond the output's next mix: a worker to wake and render its first
    // chunk before the mix after it.
    static constexpr double kMarginSeconds = 0.004;
    // Drawn this much further ahead than the clock strictly asks, so the small excursions of
    // the output past the clock's line do not move it.
    static constexpr double kCushionSeconds = 0.005;
    // A note this late for its due time came late (a busy plugin, a slow thread), not because
    // the line is early: it starts as soon as it can and leaves the line alone.
    static constexpr double kLateArrivalSeconds = 0.01;

    explicit OnsetLine(double nominalRate) : nominalRate_(nominalRate), rate_(nominalRate) {}

    struct Now
    {
        std::int64_t ns = 0;      // steady clock, when the note is being placed
        double clockFrame = -1.0; // the device clock's frame for the note's due time
        double ahead = 0.0;       // how far mixes have lately run ahead of the clock, in frames
        std::uint64_t mixed = 0;  // frames the output has mixed so far
        std::uint64_t period = 0; // frames its next mix may take
        double rate = 0.0;        // the device's measured rate; 0 while not measured yet
    };

    // The frame for a note due at `dueNs`; 0 means "as soon as possible" (the clock knows
    // nothing yet, or the note came too late to be placed).
    std::uint64_t Place(std::int64_t dueNs, const Now& now);

    // How often the line was drawn again or moved later; for diagnostics and tests.
    int redrawn() const { return redrawn_; }
    int moved() const { return moved_; }

private:
    double frameAt(std::int64_t ns) const
    {
        return anchorFrame_ + static_cast<double>(ns - anchorNs_) * 1e-9 * rate_;
    }

    const double nominalRate_;
    double rate_;
    bool drawn_ = false;
    std::int64_t anchorNs_ = 0;
    double anchorFrame_ = 0.0;
    std::int64_t lastDueNs_ = 0;
    int redrawn_ = 0;
    int moved_ = 0;
};

} // namespace corvanta::audio
