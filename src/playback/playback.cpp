#include "playback/playback.h"

#include "playback/payloads.h"
#include "playback/road_map.h"
#include "playback/tempo_map.h"
#include "playback/tempo_range.h"
#include "playback/timeline.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace corvanta::playback {

std::int64_t tickNanoseconds(std::int64_t bpm)
{
    return tickNanosecondsAt(static_cast<double>(bpm));
}

namespace {

// 128 bits hold the product or sum of any two 64-bit values exactly.
__extension__ using Wide = __int128;

std::int64_t saturate(Wide v)
{
    constexpr auto lo = static_cast<Wide>(std::numeric_limits<std::int64_t>::min());
    constexpr auto hi = static_cast<Wide>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(v < lo ? lo : (v > hi ? hi : v));
}

} // namespace

std::int64_t ticksToNanoseconds(std::int64_t ticks, std::int64_t tickNs)
{
    return saturate(static_cast<Wide>(ticks) * tickNs);
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b)
{
    return saturate(static_cast<Wide>(a) + b);
}

std::int64_t saturatingMul(std::int64_t a, std::int64_t b)
{
    return saturate(static_cast<Wide>(a) * b);
}

// One run: the schedule is built once on the worker, then walked event by event. Waits are
// scheduled on the run's own timeline (its start plus the schedule's offsets), not from the end
// of the previous publication, so time spent in handlers does not stretch the song: a late worker
// publishes at once until it has caught up, and never skips an event.
class Playback::Walk
{
public:
    Walk(Playback& owner, std::shared_ptr<CancelHandle> handle, const song::Song& song,
         std::int64_t customBPM)
        : owner_(owner), handle_(std::move(handle)), song_(song), customBPM_(customBPM)
    {
    }

    // Plays from the start point to the end of the road map; false when the run ended early
    // (cancelled, replaced, or nothing to play). A `startStep` of the road map wins over the
    // measure, which otherwise starts at its first place in the road map.
    bool play(std::int64_t startStep, std::int64_t startMeasure, std::int64_t startBeat)
    {
        if (song_.Tracks.empty() || song_.Tracks.front().Measures.empty())
            return false;
        const Timeline timeline(song_, buildRoadMap(song_), TempoMap(song_, customBPM_));
        if (timeline.beats() == 0)
            return false;
        // The run's time starts once its schedule is ready, so that the first beats are not
        // rushed to make up for the time spent building it.
        origin_ = owner_.clock_->Now();

        const RoadMap& road = timeline.road();
        std::size_t step = 0;
        const auto measures = static_cast<std::int64_t>(song_.Tracks.front().Measures.size());
        const std::int64_t measure = std::clamp<std::int64_t>(startMeasure, 0, measures - 1);
        // A step is only trusted when it plays the measure asked for: one recorded for another
        // song, or before the song changed, falls back to the measure.
        if (startStep >= 0 && static_cast<std::size_t>(startStep) < road.steps.size() &&
            road.steps[static_cast<std::size_t>(startStep)].measure == measure)
            step = static_cast<std::size_t>(startStep);
        else
            step = stepOfMeasure(road, measure);

        Timeline::Cursor cursor = timeline.startAt(step, startBeat);
        totalBeats_ = timeline.beats();
        TimelineEvent e;
        bool first = true;
        std::chrono::nanoseconds base{0};
        while (timeline.next(cursor, e)) {
            if (first) {
                base = e.at;
                first = false;
            }
            if (!waitFor(e.at - base))
                return false;
            due_ = saturatingAdd(origin_, e.at - base);
            if (!publish(e))
                return false;
        }
        return first || waitFor(timeline.end() - base);
    }

private:
    // The first step that plays `measure`; for a measure the road map never reaches, the first
    // step after it in written order (the end when there is none).
    static std::size_t stepOfMeasure(const RoadMap& road, std::int64_t measure)
    {
        if (const std::size_t s = road.firstStepOf(measure); s < road.steps.size())
            return s;
        for (std::size_t s = 0; s < road.steps.size(); ++s)
            if (road.steps[s].measure > measure)
                return s;
        return road.steps.size();
    }

    bool publish(const TimelineEvent& e)
    {
        const auto j = static_cast<std::size_t>(e.measure);
        switch (e.kind) {
        case TimelineEvent::Kind::Beat: {
            if (handle_->Cancelled() ||
                !owner_.enterBeat(handle_.get(), Position{e.measure, e.beat}, e.step, e.bpm))
                return false;
            const song::MeasureData& m = song_.Tracks.front().Measures[j];
            emit(kBeatEvent, beatPayload(e.ordinal, totalBeats_));
            emit(kBeatInMeasureEvent, beatInMeasurePayload(m, e.measure, e.beat, e.tick));
            publishNotes(0, j, e.beat);
            break;
        }
        case TimelineEvent::Kind::Notes:
            publishNotes(static_cast<std::size_t>(e.track), j, e.beat);
            break;
        case TimelineEvent::Kind::Pulse: {
            const song::MeasureData& m = song_.Tracks.front().Measures[j];
            emit(kMetronomePulseEvent, metronomePulsePayload(e.measure, e.beat, measureNumerator(m),
                                                             measureDenominator(m)));
            break;
        }
        }
        return true;
    }

    void publishNotes(std::size_t track, std::size_t j, std::int64_t k)
    {
        const song::BeatData& beat =
            song_.Tracks[track].Measures[j].Beats[static_cast<std::size_t>(k)];
        NoteSound sound{song_.Tracks[track].Instrument, !owner_.mix_->Audible(track), due_.count()};
        for (const song::NoteData& note : beat.Notes)
            emit(kNoteEvent,
                 soundingNotePayload(static_cast<std::int64_t>(track), static_cast<std::int64_t>(j),
                                     k, beat, note, sound));
    }

    // Waits until `due` after the run's start; a moment already waited for costs nothing.
    bool waitFor(std::chrono::nanoseconds due)
    {
        if (due <= waited_)
            return true;
        waited_ = due;
        return owner_.clock_->WaitUntil(saturatingAdd(origin_, due), *handle_);
    }

    void emit(std::string_view name, const core::EventData& data) { owner_.bus_.Emit(name, data); }

    Playback& owner_;
    std::shared_ptr<CancelHandle> handle_;
    const song::Song& song_;
    const std::int64_t customBPM_;
    std::chrono::nanoseconds origin_{0};
    std::chrono::nanoseconds waited_{0};
    // When the event being published is due on the clock.
    std::chrono::nanoseconds due_{0};
    std::int64_t totalBeats_ = 0;
};

Playback::Playback(core::EventBus& bus) : Playback(bus, std::make_shared<SteadyClock>()) {}

Playback::Playback(core::EventBus& bus, std::shared_ptr<Clock> clock)
    : bus_(bus), clock_(std::move(clock))
{
}

Playback::~Playback()
{
    std::shared_ptr<CancelHandle> running;
    {
        std::lock_guard lock(mu_);
        running = std::move(cancel_);
    }
    if (running)
        running->Cancel();
    WaitForWorkers();
}

void Playback::StartFrom(song::SongPtr song, std::int64_t startMeasure, std::int64_t startBeat)
{
    start(std::move(song), -1, startMeasure, startBeat);
}

void Playback::StartAt(song::SongPtr song, std::int64_t step, std::int64_t measure,
                       std::int64_t beat)
{
    start(std::move(song), step, measure, beat);
}

void Playback::start(song::SongPtr song, std::int64_t step, std::int64_t startMeasure,
                     std::int64_t startBeat)
{
    if (!song)
        return;
    stopLocked();
    reapFinishedWorkers();

    auto handle = std::make_shared<CancelHandle>();
    std::int64_t custom = 0;
    {
        std::lock_guard lock(mu_);
        cancel_ = handle;
        stopped_ = Position{};
        stoppedStep_ = -1;
        custom = customBPM_;
    }
    const std::int64_t bpm = custom > 0 ? custom : song::effectiveTempo(song->Tempo);
    bus_.Emit(kPlaybackStartEvent, playbackStartPayload(*song, bpm, startMeasure, startBeat));

    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread(
        [this, handle, song = std::move(song), step, startMeasure, startBeat, custom, done] {
            run(handle, song, step, startMeasure, startBeat, custom);
            done->store(true, std::memory_order_release);
        });
    std::lock_guard lock(workersMu_);
    workers_.push_back(Worker{std::move(thread), std::move(done)});
}

void Playback::stopLocked()
{
    std::shared_ptr<CancelHandle> running;
    {
        std::lock_guard lock(mu_);
        if (!cancel_)
            return;
        running = std::move(cancel_);
        cancel_.reset();
        stopped_ = cur_;
        stoppedStep_ = curStep_;
        playingBPM_ = 0;
    }
    running->Cancel();
    bus_.Emit(kPlaybackStopEvent, playbackStopPayload(false));
}

void Playback::run(std::shared_ptr<CancelHandle> handle, song::SongPtr song, std::int64_t step,
                   std::int64_t startMeasure, std::int64_t startBeat, std::int64_t customBPM)
{
    Walk walk(*this, handle, *song, customBPM);
    if (walk.play(step, startMeasure, startBeat) && finishRun(handle.get()))
        bus_.Emit(kPlaybackStopEvent, playbackStopPayload(true));
}

bool Playback::enterBeat(const CancelHandle* handle, Position position, std::int64_t step,
                         std::int64_t bpm)
{
    std::lock_guard lock(mu_);
    if (cancel_.get() != handle)
        return false;
    cur_ = position;
    curStep_ = step;
    playingBPM_ = bpm;
    return true;
}

bool Playback::finishRun(const CancelHandle* handle)
{
    std::lock_guard lock(mu_);
    if (cancel_.get() != handle)
        return false;
    cancel_.reset();
    stopped_ = Position{};
    stoppedStep_ = -1;
    playingBPM_ = 0;
    return true;
}

void Playback::SetCustomBPM(std::int64_t bpm)
{
    std::lock_guard lock(mu_);
    customBPM_ = bpm;
}

std::int64_t Playback::EffectiveBPM(const song::Song* song) const
{
    std::lock_guard lock(mu_);
    if (customBPM_ > 0)
        return customBPM_;
    return songTempo(song);
}

Position Playback::StoppedAt() const
{
    std::lock_guard lock(mu_);
    return stopped_;
}

void Playback::ClearStoppedAt()
{
    std::lock_guard lock(mu_);
    stopped_ = Position{};
    stoppedStep_ = -1;
}

std::int64_t Playback::StoppedStep() const
{
    std::lock_guard lock(mu_);
    return stoppedStep_;
}

std::int64_t Playback::PlayingBPM() const
{
    std::lock_guard lock(mu_);
    return playingBPM_;
}

bool Playback::Running() const
{
    std::lock_guard lock(mu_);
    return cancel_ != nullptr;
}

void Playback::WaitForWorkers()
{
    // A handler may start a new run while we join, so look again until none is left.
    for (;;) {
        std::vector<Worker> all;
        {
            std::lock_guard lock(workersMu_);
            all.swap(workers_);
        }
        if (all.empty())
            return;
        for (Worker& w : all)
            w.thread.join();
    }
}

void Playback::reapFinishedWorkers()
{
    std::vector<Worker> finished;
    {
        std::lock_guard lock(workersMu_);
        auto split = std::stable_partition(workers_.begin(), workers_.end(), [](const Worker& w) {
            return !w.done->load(std::memory_order_acquire);
        });
        std::move(split, workers_.end(), std::back_inserter(finished));
        workers_.erase(split, workers_.end());
    }
    // A finished worker has only its return left, so these joins do not block.
    for (Worker& w : finished)
        w.thread.join();
}

} // namespace corvanta::playback
