#include "playback/playback.h"

#include "playback/payloads.h"
#include "playback/tempo_control.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace corvanta::playback {

using song::effectiveDuration;

std::int64_t tickNanoseconds(std::int64_t bpm)
{
    return static_cast<std::int64_t>(60'000'000'000.0 / (static_cast<double>(bpm) * 960.0));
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

namespace {

std::int64_t beatsBefore(const song::Track& track, std::size_t measure)
{
    std::int64_t n = 0;
    for (std::size_t j = 0; j < measure && j < track.Measures.size(); ++j)
        n += static_cast<std::int64_t>(track.Measures[j].Beats.size());
    return n;
}

std::int64_t tickOfBeat(const song::MeasureData& measure, std::size_t beat)
{
    std::int64_t t = 0;
    for (std::size_t k = 0; k < beat && k < measure.Beats.size(); ++k)
        t = saturatingAdd(t, effectiveDuration(measure.Beats[k].Duration));
    return t;
}

} // namespace

// One run's walk through the first track. Waits are scheduled on the run's own timeline (its
// start plus the ticks played so far), not from the end of the previous publication, so time
// spent in handlers does not stretch the song: a late worker publishes at once until it has
// caught up, and never skips an event.
class Playback::Walk
{
public:
    Walk(Playback& owner, std::shared_ptr<CancelHandle> handle, const song::Song& song,
         std::int64_t bpm)
        : owner_(owner), handle_(std::move(handle)), song_(song), tickNs_(tickNanoseconds(bpm)),
          origin_(owner.clock_->Now())
    {
    }

    // Plays from the clamped start position to the end; false when the run ended early
    // (cancelled, replaced, or nothing to play).
    bool play(std::int64_t startMeasure, std::int64_t startBeat)
    {
        if (song_.Tracks.empty())
            return false;
        const song::Track& first = song_.Tracks.front();
        totalBeats_ = beatsBefore(first, first.Measures.size());
        if (totalBeats_ == 0)
            return false;

        const auto measures = static_cast<std::int64_t>(first.Measures.size());
        const std::int64_t sm = std::clamp<std::int64_t>(startMeasure, 0, measures - 1);
        const auto& startBeats = first.Measures[static_cast<std::size_t>(sm)].Beats;
        const auto beatsInStart = static_cast<std::int64_t>(startBeats.size());
        const std::int64_t sb =
            beatsInStart == 0 ? 0 : std::clamp<std::int64_t>(startBeat, 0, beatsInStart - 1);

        beatCounter_ = beatsBefore(first, static_cast<std::size_t>(sm)) + sb;
        for (std::int64_t j = sm; j < measures; ++j) {
            if (!playMeasure(j, j == sm ? sb : 0))
                return false;
        }
        return true;
    }

private:
    bool playMeasure(std::int64_t j, std::int64_t firstBeat)
    {
        const song::MeasureData& m = song_.Tracks.front().Measures[static_cast<std::size_t>(j)];
        num_ = measureNumerator(m);
        den_ = measureDenominator(m);
        pulse_ = 3840 / den_;
        std::int64_t t = tickOfBeat(m, static_cast<std::size_t>(firstBeat));
        // The last pulse already given: a start in mid-measure must not repeat the pulse that
        // fell before the start beat.
        lastPulse_ = (firstBeat > 0 && pulse_ > 0 && t > 0) ? pulse_ * ((t - 1) / pulse_) : -1;

        for (auto k = static_cast<std::size_t>(firstBeat); k < m.Beats.size(); ++k) {
            if (!playBeat(m, j, static_cast<std::int64_t>(k), t))
                return false;
            t = saturatingAdd(t, effectiveDuration(m.Beats[k].Duration));
        }
        return true;
    }

    bool playBeat(const song::MeasureData& m, std::int64_t j, std::int64_t k, std::int64_t t)
    {
        if (handle_->Cancelled() || !owner_.enterBeat(handle_.get(), j, k))
            return false;
        ++beatCounter_;
        emit(kBeatEvent, beatPayload(beatCounter_, totalBeats_));
        emit(kBeatInMeasureEvent, beatInMeasurePayload(m, j, k, t));
        publishNotes(j, k);

        const std::int64_t length =
            effectiveDuration(m.Beats[static_cast<std::size_t>(k)].Duration);
        std::int64_t waited = 0;
        if (pulse_ > 0 && !pulseWithin(j, t, length, waited))
            return false;
        return length - waited <= 0 || waitTicks(length - waited);
    }

    // Tracks are matched to the first track by measure and beat index, not by time.
    void publishNotes(std::int64_t j, std::int64_t k)
    {
        const auto mj = static_cast<std::size_t>(j);
        const auto bk = static_cast<std::size_t>(k);
        for (std::size_t ti = 0; ti < song_.Tracks.size(); ++ti) {
            const song::Track& track = song_.Tracks[ti];
            if (mj >= track.Measures.size() || bk >= track.Measures[mj].Beats.size())
                continue;
            const song::BeatData& beat = track.Measures[mj].Beats[bk];
            for (const song::NoteData& note : beat.Notes)
                emit(kNoteEvent, notePayload(static_cast<std::int64_t>(ti), j, k, beat, note));
        }
    }

    // The pulse at the beat's start, then each later pulse of the beat at its own time.
    // `waited` receives the ticks of the beat already waited out.
    bool pulseWithin(std::int64_t j, std::int64_t t, std::int64_t length, std::int64_t& waited)
    {
        const std::int64_t measureTicks = saturatingMul(num_, pulse_);
        if (t < measureTicks && t % pulse_ == 0 && t != lastPulse_) {
            emitPulse(j, t / pulse_ + 1);
            lastPulse_ = t;
        }
        const std::int64_t beatEnd = saturatingAdd(t, length);
        for (std::int64_t p = saturatingMul(pulse_, t / pulse_ + 1);
             p < beatEnd && p < measureTicks; p = saturatingAdd(p, pulse_)) {
            if (!waitTicks(p - t - waited))
                return false;
            emitPulse(j, p / pulse_ + 1);
            waited = p - t;
            lastPulse_ = p;
        }
        return true;
    }

    void emitPulse(std::int64_t j, std::int64_t musicalBeat)
    {
        emit(kMetronomePulseEvent, metronomePulsePayload(j, musicalBeat, num_, den_));
    }

    bool waitTicks(std::int64_t ticks)
    {
        elapsedTicks_ = saturatingAdd(elapsedTicks_, ticks);
        const std::chrono::nanoseconds due(
            saturatingAdd(origin_.count(), ticksToNanoseconds(elapsedTicks_, tickNs_)));
        return owner_.clock_->WaitUntil(due, *handle_);
    }

    void emit(std::string_view name, const core::EventData& data) { owner_.bus_.Emit(name, data); }

    Playback& owner_;
    std::shared_ptr<CancelHandle> handle_;
    const song::Song& song_;
    const std::int64_t tickNs_;
    const std::chrono::nanoseconds origin_;
    std::int64_t elapsedTicks_ = 0;
    std::int64_t totalBeats_ = 0;
    std::int64_t beatCounter_ = 0;
    std::int64_t num_ = 4;
    std::int64_t den_ = 4;
    std::int64_t pulse_ = 960;
    std::int64_t lastPulse_ = -1;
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
    if (!song)
        return;
    stopLocked();
    reapFinishedWorkers();

    auto handle = std::make_shared<CancelHandle>();
    std::int64_t bpm = 0;
    {
        std::lock_guard lock(mu_);
        cancel_ = handle;
        stopped_ = Position{};
        bpm = customBPM_ > 0 ? customBPM_ : song::effectiveTempo(song->Tempo);
    }
    bus_.Emit(kPlaybackStartEvent, playbackStartPayload(*song, bpm, startMeasure, startBeat));

    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([this, handle, song = std::move(song), startMeasure, startBeat, bpm, done] {
        run(handle, song, startMeasure, startBeat, bpm);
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
    }
    running->Cancel();
    bus_.Emit(kPlaybackStopEvent, playbackStopPayload(false));
}

void Playback::run(std::shared_ptr<CancelHandle> handle, song::SongPtr song,
                   std::int64_t startMeasure, std::int64_t startBeat, std::int64_t bpm)
{
    Walk walk(*this, handle, *song, bpm);
    if (walk.play(startMeasure, startBeat) && finishRun(handle.get()))
        bus_.Emit(kPlaybackStopEvent, playbackStopPayload(true));
}

bool Playback::enterBeat(const CancelHandle* handle, std::int64_t measure, std::int64_t beat)
{
    std::lock_guard lock(mu_);
    if (cancel_.get() != handle)
        return false;
    cur_ = Position{measure, beat};
    return true;
}

bool Playback::finishRun(const CancelHandle* handle)
{
    std::lock_guard lock(mu_);
    if (cancel_.get() != handle)
        return false;
    cancel_.reset();
    stopped_ = Position{};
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
