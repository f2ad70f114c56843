#pragma once

#include "core/cancel_handle.h"
#include "core/clock.h"
#include "core/event_bus.h"
#include "playback/loop.h"
#include "playback/position.h"
#include "playback/speed_trainer.h"
#include "playback/track_mix.h"
#include "song/song.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace corvanta::playback {

// The sequencer's time source and run handle live in core, where plugin timers share them.
using core::CancelHandle;
using core::Clock;
using core::SteadyClock;

// Plays a song in time on a worker thread of its own, publishing every beat, note and metronome
// pulse on the bus. It makes no sound itself. One per application; the control operations are
// called from the UI thread.
class Playback
{
public:
    // Uses the real steady clock.
    explicit Playback(core::EventBus& bus);
    Playback(core::EventBus& bus, std::shared_ptr<Clock> clock);
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;
    // Cancels a running run without publishing anything and waits for every worker.
    ~Playback();

    // Stops any running playback (publishing its `playback.stop`), publishes `playback.start`
    // and starts a worker at the 0-based position, clamped into the song. Returns at once; a
    // null song starts nothing.
    //
    // The run follows the song's road map (repeats, endings, jumps) and its tempo map, and
    // starts at the first place in the road map where the measure is played. With a loop set,
    // a position outside the passage starts at the passage's first beat. The speed trainer
    // starts its ramp again.
    void StartFrom(song::SongPtr song, std::int64_t startMeasure, std::int64_t startBeat);

    // As StartFrom, at beat `beat` of step `step` of the song's road map, so that playback goes
    // on in the order of that pass. `measure` is the step's measure, reported in
    // `playback.start`. A step outside the road map starts as StartFrom(song, measure, beat).
    void StartAt(song::SongPtr song, std::int64_t step, std::int64_t measure, std::int64_t beat);

    // The stop operation: when a run is registered, cancels it, remembers the beat last
    // started as the stopped position and publishes `playback.stop` with "completed" false on
    // the calling thread. Does nothing when nothing plays.
    void Stop() { stopLocked(); }

    // The user's tempo override; 0 or below clears it. A running playback takes it up at its
    // next beat, without restarting. It takes the place of the song's opening tempo; later
    // tempo changes keep their ratio to it.
    void SetCustomBPM(std::int64_t bpm);
    // The custom tempo if above 0, else the song's tempo if above 0, else 120. `song` may be null.
    std::int64_t EffectiveBPM(const song::Song* song) const;

    // Where the user last stopped a running playback; (-1, -1) when none.
    Position StoppedAt() const;
    // The road-map step of that stop, for StartAt; -1 when none.
    std::int64_t StoppedStep() const;
    // Forgets the stopped position and its step.
    void ClearStoppedAt();

    // Which tracks sound; their notes are published either way (marked "muted"), so the score
    // still follows. Shared with whoever sets the toggles.
    TrackMix& Mix() { return *mix_; }

    // The tempo (beats per minute, rounded) of the beat being played, with the user's tempo and
    // the trainer's percentage applied; 0 when nothing plays.
    std::int64_t PlayingBPM() const;

    // The passage to play over and over; none plays the song through. A running playback takes
    // it up at its next beat: before or inside the passage it goes back to the passage's start
    // when it reaches its end; past it, it goes back at once.
    void SetLoop(std::optional<LoopRange> loop);
    std::optional<LoopRange> Loop() const;

    // One bar of clicks (`playback.count_in`) before a run starts and before each loop pass.
    void SetCountIn(bool on);
    bool CountIn() const;

    // The speed trainer of loop passes; none plays at the chosen tempo. Settings changed while
    // playing are heard from the next beat (see SpeedTrainer::Adjust).
    void SetTrainer(std::optional<TrainerSettings> settings);
    // The trainer as it is now (its percentage and passes); none when off.
    std::optional<SpeedTrainer> Trainer() const;

    // The beat the running playback last started; (-1, -1) when nothing plays.
    Position PlayingAt() const;

    // True while a run is registered (from StartFrom until it is stopped or plays to its end).
    bool Running() const;

    // Blocks until every worker started so far has returned. Never call it from an event
    // handler (it would wait for itself); it is for shutdown and tests.
    void WaitForWorkers();

private:
    // What a run reads again at every beat, so that the user's changes are heard at once.
    struct Live
    {
        std::int64_t customBPM = 0;
        std::int64_t percent = 100;
        std::optional<LoopRange> loop;
        std::uint64_t loopGeneration = 0;
        bool countIn = false;
    };

    struct Worker
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    class Walk;

    void start(song::SongPtr song, std::int64_t step, std::int64_t startMeasure,
               std::int64_t startBeat, bool restartTrainer);
    Live live() const;
    // A loop pass ended: counts it for the trainer.
    void passCompleted();
    void stopLocked();
    void run(std::shared_ptr<CancelHandle> handle, song::SongPtr song, std::int64_t step,
             std::int64_t startMeasure, std::int64_t startBeat, std::int64_t customBPM);
    // Records the beat the worker is starting; false when `handle` is no longer the registered
    // run (stopped or replaced), in which case the worker must end without touching anything.
    bool enterBeat(const CancelHandle* handle, Position position, std::int64_t step,
                   std::int64_t bpm);
    // Unregisters `handle` at the natural end; false when a stop or a newer run came first.
    bool finishRun(const CancelHandle* handle);
    void reapFinishedWorkers();

    core::EventBus& bus_;
    std::shared_ptr<Clock> clock_;
    const std::unique_ptr<TrackMix> mix_ = std::make_unique<TrackMix>();

    // Guards cancel_, customBPM_, cur_, curStep_, playingBPM_, stopped_, stoppedStep_, loop_,
    // loopGeneration_, countIn_ and trainer_. Held only to read or write them, never while
    // publishing or waiting.
    mutable std::mutex mu_;
    std::shared_ptr<CancelHandle> cancel_;
    std::int64_t customBPM_ = 0;
    Position cur_{0, 0};
    std::int64_t curStep_ = 0;
    std::int64_t playingBPM_ = 0;
    Position stopped_;
    std::int64_t stoppedStep_ = -1;
    std::optional<LoopRange> loop_;
    // Counts SetLoop calls, so that a run plans the passage again only when it changed.
    std::uint64_t loopGeneration_ = 0;
    bool countIn_ = false;
    std::optional<SpeedTrainer> trainer_;

    // Guards workers_, the threads not yet joined. Separate from mu_ because joining happens
    // outside any lock and the worker never takes it.
    std::mutex workersMu_;
    std::vector<Worker> workers_;
};

// The length of one tick in nanoseconds at `bpm` quarter notes per minute: the integer part of
// 60e9 / (bpm * 960), computed in floating point.
std::int64_t tickNanoseconds(std::int64_t bpm);

// Nanoseconds of `ticks` ticks of `tickNs` each, computed in 128 bits and saturated to the 64-bit
// range, so that no song's length can wrap a wait around.
std::int64_t ticksToNanoseconds(std::int64_t ticks, std::int64_t tickNs);

// a + b and a × b held to the 64-bit range instead of overflowing.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b);
std::int64_t saturatingMul(std::int64_t a, std::int64_t b);

} // namespace corvanta::playback
