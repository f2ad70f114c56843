#include "playback/playback.h"

#include "playback/note_reach.h"
#include "playback/payloads.h"
#include "playback/road_map.h"
#include "playback/tempo_map.h"
#include "playback/tempo_range.h"
#include "playback/timeline.h"

#include <algorithm>
#include <cmath>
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
//
// The schedule is built at the tempo of the start. The user's later tempo, the trainer's
// percentage and the loop are read again at every first-track beat: a new tempo scales the
// schedule from that beat on (`anchor` is where schedule time and run time last met, `factor`
// how much longer a nanosecond of schedule lasts now), and the end of a looped passage sends the
// cursor back to its start.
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
        const TempoMap tempo(song_, customBPM_);
        const Timeline timeline(song_, buildRoadMap(song_), tempo);
        if (timeline.beats() == 0)
            return false;
        tempo_ = &tempo;
        timeline_ = &timeline;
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

        const Live live = owner_.live();
        applyLive(live, true);
        std::int64_t beat = startBeat;
        if (span_ && !insidePassage(step, beat)) {
            step = span_->firstStep;
            beat = span_->firstBeat;
        }

        Timeline::Cursor cursor = timeline.startAt(step, beat);
        totalBeats_ = timeline.beats();
        TimelineEvent e;
        bool first = true;
        for (;;) {
            const bool more = timeline.next(cursor, e);
            if (span_ && inPass_ && (!more || pastEnd(e))) {
                if (!endPass(more ? e.at : timeline.end(), true))
                    return false;
                if (span_) {
                    cursor = timeline.startAt(span_->firstStep, span_->firstBeat);
                    continue;
                }
            }
            if (!more)
                break;
            if (first) {
                first = false;
                if (countIn_ && !countIn(e.measure))
                    return false;
                anchorAt_ = e.at;
                anchorRun_ = waited_;
                heard_.Reset(song_.Tracks.size());
            }
            if (!waitFor(runTime(e.at)))
                return false;
            // The moment the event is published at, on the run's clock.
            due_ = saturatingAdd(origin_, waited_);
            // Settings changed during the last beat are heard from this one on.
            if (e.kind == TimelineEvent::Kind::Beat) {
                const std::uint64_t generation = loopGeneration_;
                applyLive(owner_.live(), false, e.at);
                if (generation != loopGeneration_ && span_ && pastEnd(e)) {
                    if (!endPass(e.at, false))
                        return false;
                    cursor = timeline.startAt(span_->firstStep, span_->firstBeat);
                    continue;
                }
            }
            if (!publish(e))
                return false;
            if (span_ && !pastEnd(e)) {
                inPass_ = true;
                if (e.kind == TimelineEvent::Kind::Beat)
                    ++beatsThisPass_;
            }
        }
        return first || waitFor(runTime(timeline.end()));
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

    // Takes up the user's settings. A tempo change re-anchors the schedule at `at`, the start of
    // the beat about to play; a changed loop is planned again unless `keepLoop`.
    void applyLive(const Live& live, bool atStart, std::chrono::nanoseconds at = {},
                   bool keepLoop = false)
    {
        countIn_ = live.countIn;
        const double opening = static_cast<double>(song::effectiveTempo(song_.Tempo));
        const double base = customBPM_ > 0 ? static_cast<double>(customBPM_) : opening;
        const double chosen = live.customBPM > 0 ? static_cast<double>(live.customBPM) : opening;
        const double wanted = chosen * static_cast<double>(live.percent) / 100.0;
        const double factor = wanted > 0 ? base / wanted : 1.0;
        if (factor != factor_) {
            if (!atStart) {
                anchorRun_ = runTime(at);
                anchorAt_ = at;
            }
            factor_ = factor;
        }
        if (atStart || (!keepLoop && live.loopGeneration != loopGeneration_)) {
            loopGeneration_ = live.loopGeneration;
            span_.reset();
            if (live.loop)
                span_ = planLoop(timeline_->road(), *live.loop);
            // A passage set while playing past it is gone back to at once.
            inPass_ = span_.has_value();
            if (span_)
                passageEnd_ =
                    span_->lastBeat < 0
                        ? timeline_->beatStart(span_->lastStep, timeline_->beatsIn(span_->lastStep))
                        : timeline_->beatStart(span_->lastStep, span_->lastBeat + 1);
        }
    }

    bool insidePassage(std::size_t step, std::int64_t beat) const
    {
        if (step < span_->firstStep || step > span_->lastStep)
            return false;
        if (step == span_->firstStep && beat < span_->firstBeat)
            return false;
        return step != span_->lastStep || span_->lastBeat < 0 || beat <= span_->lastBeat;
    }

    bool pastEnd(const TimelineEvent& e) const
    {
        const auto step = static_cast<std::size_t>(e.step);
        return step > span_->lastStep || (step == span_->lastStep && e.at >= passageEnd_);
    }

    // The passage's end has come at schedule time `at`: waits for its last beat to end, counts
    // the pass for the trainer when it was played to its end (`played`), counts in again and
    // re-anchors the schedule at the passage's start.
    bool endPass(std::chrono::nanoseconds at, bool played)
    {
        if (!waitFor(std::max(runTime(std::min(at, passageEnd_)), waited_)))
            return false;
        if (handle_->Cancelled())
            return false;
        // A passage without a beat to play would go round without ever waiting; it is left.
        if (played && beatsThisPass_ == 0) {
            span_.reset();
            inPass_ = false;
            return true;
        }
        beatsThisPass_ = 0;
        if (played)
            owner_.passCompleted();
        // A changed loop is taken up at the next beat, the passage's first.
        applyLive(owner_.live(), false, std::min(at, passageEnd_), true);
        const std::size_t first = span_->firstStep;
        if (countIn_ && !countIn(timeline_->road().steps[first].measure))
            return false;
        anchorAt_ = timeline_->beatStart(first, span_->firstBeat);
        anchorRun_ = waited_;
        heard_.Reset(song_.Tracks.size());
        inPass_ = true;
        return true;
    }

    // One bar of the measure's time signature, clicked at the tempo in effect where it starts.
    bool countIn(std::int64_t measure)
    {
        const song::MeasureData& m =
            song_.Tracks.front().Measures[static_cast<std::size_t>(measure)];
        const std::int64_t num = measureNumerator(m);
        const std::int64_t den = measureDenominator(m);
        const std::int64_t clicks = std::min<std::int64_t>(num, kMaxCountInClicks);
        std::int64_t pulse = 3840 / den;
        if (pulse <= 0)
            pulse = 960;
        const double bpm =
            std::clamp(tempo_->tempoAtStart(measure) / factor_, kMinMapTempo, kMaxMapTempo);
        const std::int64_t clickNs = ticksToNanoseconds(pulse, tickNanosecondsAt(bpm));
        const std::chrono::nanoseconds from = waited_;
        for (std::int64_t i = 0; i < clicks; ++i) {
            if (!waitFor(saturatingAdd(from, std::chrono::nanoseconds(saturatingMul(i, clickNs)))))
                return false;
            if (handle_->Cancelled())
                return false;
            emit(kCountInEvent, countInPayload(i + 1, clicks, measure, num, den));
        }
        return waitFor(
            saturatingAdd(from, std::chrono::nanoseconds(saturatingMul(clicks, clickNs))));
    }

    // Run time (since the origin) of schedule time `at`.
    std::chrono::nanoseconds runTime(std::chrono::nanoseconds at) const
    {
        const std::chrono::nanoseconds since = at - anchorAt_;
        if (factor_ == 1.0)
            return saturatingAdd(anchorRun_, since);
        const long double scaled = static_cast<long double>(since.count()) * factor_;
        constexpr auto hi = static_cast<long double>(std::numeric_limits<std::int64_t>::max());
        const long double held = std::clamp(scaled, -hi, hi);
        return saturatingAdd(anchorRun_, std::chrono::nanoseconds(static_cast<std::int64_t>(held)));
    }

    bool publish(const TimelineEvent& e)
    {
        const auto j = static_cast<std::size_t>(e.measure);
        switch (e.kind) {
        case TimelineEvent::Kind::Beat: {
            const auto bpm = static_cast<std::int64_t>(std::lround(e.bpm / factor_));
            if (handle_->Cancelled() ||
                !owner_.enterBeat(handle_.get(), Position{e.measure, e.beat}, e.step, bpm))
                return false;
            const song::MeasureData& m = song_.Tracks.front().Measures[j];
            emit(kBeatEvent, beatPayload(e.ordinal, totalBeats_));
            emit(kBeatInMeasureEvent, beatInMeasurePayload(m, e.measure, e.beat, e.tick));
            publishNotes(e, 0);
            break;
        }
        case TimelineEvent::Kind::Notes:
            publishNotes(e, static_cast<std::size_t>(e.track));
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

    // The notes of beat `e.beat` of `track`, each with how long it sounds at the tempo now
    // playing (ties and legato slides followed along the road map, cut at a looped passage's
    // end) and where it slides to.
    void publishNotes(const TimelineEvent& e, std::size_t track)
    {
        const auto j = static_cast<std::size_t>(e.measure);
        const auto k = static_cast<std::size_t>(e.beat);
        const song::BeatData& beat = song_.Tracks[track].Measures[j].Beats[k];
        NoteSound sound;
        sound.instrument = song_.Tracks[track].Instrument;
        sound.muted = !owner_.mix_->Audible(track);
        sound.dueNs = due_.count();
        const TrackBeat at{static_cast<std::size_t>(e.step), track, k};
        const std::chrono::nanoseconds cut =
            span_ && !pastEnd(e) ? passageEnd_ : std::chrono::nanoseconds::max();
        for (const song::NoteData& note : beat.Notes) {
            applyReach(sound, noteReach(song_, *timeline_, at, note), factor_, cut);
            heard_.Mark(sound, song_, *timeline_, at, note);
            emit(kNoteEvent,
                 soundingNotePayload(static_cast<std::int64_t>(track), static_cast<std::int64_t>(j),
                                     e.beat, beat, note, sound));
        }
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

    // No real signature has more; it keeps a hostile one from clicking for minutes.
    static constexpr std::int64_t kMaxCountInClicks = 32;

    Playback& owner_;
    std::shared_ptr<CancelHandle> handle_;
    const song::Song& song_;
    const std::int64_t customBPM_;
    const TempoMap* tempo_ = nullptr;
    const Timeline* timeline_ = nullptr;
    std::chrono::nanoseconds origin_{0};
    std::chrono::nanoseconds waited_{0};
    // When the event being published is due on the clock.
    std::chrono::nanoseconds due_{0};
    std::chrono::nanoseconds anchorAt_{0};
    std::chrono::nanoseconds anchorRun_{0};
    // The strings that have sounded since the run or the current loop pass began.
    HeardStrings heard_;
    double factor_ = 1.0;
    bool countIn_ = false;
    std::optional<LoopSpan> span_;
    std::chrono::nanoseconds passageEnd_{0};
    std::uint64_t loopGeneration_ = 0;
    // The run has been inside (or before) the passage since it last went back to its start.
    bool inPass_ = false;
    std::int64_t beatsThisPass_ = 0;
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
    start(std::move(song), -1, startMeasure, startBeat, true);
}

void Playback::StartAt(song::SongPtr song, std::int64_t step, std::int64_t measure,
                       std::int64_t beat)
{
    start(std::move(song), step, measure, beat, false);
}

void Playback::start(song::SongPtr song, std::int64_t step, std::int64_t startMeasure,
                     std::int64_t startBeat, bool restartTrainer)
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
        if (restartTrainer && trainer_)
            trainer_->Restart();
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

Playback::Live Playback::live() const
{
    std::lock_guard lock(mu_);
    return Live{customBPM_, trainer_ ? trainer_->Percent() : 100, loop_, loopGeneration_, countIn_};
}

void Playback::passCompleted()
{
    std::lock_guard lock(mu_);
    if (trainer_)
        trainer_->PassCompleted();
}

void Playback::SetLoop(std::optional<LoopRange> loop)
{
    std::lock_guard lock(mu_);
    loop_ = loop;
    ++loopGeneration_;
}

std::optional<LoopRange> Playback::Loop() const
{
    std::lock_guard lock(mu_);
    return loop_;
}

void Playback::SetCountIn(bool on)
{
    std::lock_guard lock(mu_);
    countIn_ = on;
}

bool Playback::CountIn() const
{
    std::lock_guard lock(mu_);
    return countIn_;
}

void Playback::SetTrainer(std::optional<TrainerSettings> settings)
{
    std::lock_guard lock(mu_);
    if (!settings)
        trainer_.reset();
    else if (trainer_)
        trainer_->Adjust(*settings);
    else
        trainer_.emplace(*settings);
}

std::optional<SpeedTrainer> Playback::Trainer() const
{
    std::lock_guard lock(mu_);
    return trainer_;
}

Position Playback::PlayingAt() const
{
    std::lock_guard lock(mu_);
    return cancel_ ? cur_ : Position{};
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
