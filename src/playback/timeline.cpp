/*
 * Lays out each score measure once as a sorted list of events: first-track beats, other tracks'
 * notes and metronome pulses, timed in nanoseconds from the measure's start under the tempo map.
 * The layouts are then strung along the road map, storing each step's start time and the count of
 * first-track beats before it. Queries and the cursor-driven next add the step's start to a
 * layout's relative times, so every pass of a repeated measure shares one layout. Time sums
 * saturate at the int64 maximum instead of wrapping.
 */
#include "playback/timeline.h"

#include "playback/payloads.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvanta::playback {

using std::chrono::nanoseconds;
using Kind = TimelineEvent::Kind;

namespace {

constexpr std::int64_t kMaxNs = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMaxPulsesPerMeasure = 4096;

// ticks x ns-per-tick without overflow: a long song at a slow tempo stays representable, and a
// hostile one is held at the end of time instead of wrapping.
std::int64_t ticksToNs(std::int64_t ticks, std::int64_t tickNs)
{
    // A zero or negative span, or a non-positive tick length, adds no time.
    if (ticks <= 0 || tickNs <= 0)
        return 0;
    std::int64_t ns = 0;
    return __builtin_mul_overflow(ticks, tickNs, &ns) ? kMaxNs : ns;
}

std::int64_t trackMeasureTicks(const song::Track& track, std::size_t measure)
{
    if (measure >= track.Measures.size())
        return 0;
    std::int64_t t = 0;
    for (const song::BeatData& b : track.Measures[measure].Beats)
        t = std::min(t + song::effectiveDuration(b.Duration), kMaxNs / 4);
    return t;
}

// Order of events at the same tick: the first track's beat, the notes by track, then the pulse.
int rank(const TimelineEvent& e)
{
    switch (e.kind) {
    case Kind::Beat:
        return 0;
    case Kind::Notes:
        // Track 1's notes come before track 2's; a pulse ranks after all of them.
        return 1 + e.track;
    case Kind::Pulse:
        break;
    }
    return std::numeric_limits<int>::max();
}

std::int32_t roundedBpm(double bpm)
{
    // lround rounds halves away from zero: 119.5 shows as 120.
    return static_cast<std::int32_t>(std::lround(bpm));
}

nanoseconds addNs(nanoseconds a, std::int64_t b)
{
    std::int64_t r = 0;
    return __builtin_add_overflow(a.count(), b, &r) ? nanoseconds(kMaxNs) : nanoseconds(r);
}

// Times of ticks within a measure that starts at `bpm` and changes tempo at `changes`, asked in
// order: each call goes on from where the last one stopped.
class TickClock
{
public:
    TickClock(std::span<const TempoMap::Point> changes, double bpm)
        : change_(changes.begin()), end_(changes.end()), tickNs_(tickNanosecondsAt(bpm))
    {
    }

    nanoseconds at(std::int64_t tick)
    {
        // Each change at or before the asked tick closes the segment begun at from_ at the old
        // tick length and starts a new one; the max keeps a change placed before from_ from giving
        // a negative span.
        while (change_ != end_ && change_->tick <= tick) {
            const std::int64_t to = std::max(change_->tick, from_);
            done_ = addNs(done_, ticksToNs(to - from_, tickNs_));
            from_ = to;
            tickNs_ = tickNanosecondsAt(change_->bpm);
            ++change_;
        }
        // At 120 bpm with no change, tick 960 is 960 * 520833 = 499,999,680 ns, just short of half
        // a second because each tick length is truncated.
        return addNs(done_, ticksToNs(tick - from_, tickNs_));
    }

private:
    std::span<const TempoMap::Point>::iterator change_;
    std::span<const TempoMap::Point>::iterator end_;
    std::int64_t tickNs_;
    std::int64_t from_ = 0;
    nanoseconds done_{0};
};

} // namespace

nanoseconds saturatingAdd(nanoseconds a, nanoseconds b)
{
    std::int64_t r = 0;
    if (__builtin_add_overflow(a.count(), b.count(), &r))
        return nanoseconds(kMaxNs);
    return nanoseconds(r);
}

std::int64_t measureTicks(const song::Song& song, std::size_t measure)
{
    // A measure lasts as long as its longest track, so a short or missing track does not cut it.
    std::int64_t longest = 0;
    for (const song::Track& t : song.Tracks)
        longest = std::max(longest, trackMeasureTicks(t, measure));
    return longest;
}

Timeline::Timeline(const song::Song& song, RoadMap road, const TempoMap& tempo)
    : road_(std::move(road))
{
    const std::size_t measures = song.Tracks.empty() ? 0 : song.Tracks.front().Measures.size();
    layouts_.reserve(measures);
    for (std::size_t j = 0; j < measures; ++j)
        layouts_.push_back(layOut(song, j, tempo));

    stepStart_.reserve(road_.steps.size() + 1);
    ordinalBefore_.reserve(road_.steps.size());
    nanoseconds at{0};
    for (const RoadStep& s : road_.steps) {
        stepStart_.push_back(at);
        // A layout's beat ordinals start at 1 in each measure; next adds this count so ordinals
        // run on across the road: two passes of a 4-beat measure give 1-4, then 5-8.
        ordinalBefore_.push_back(beats_);
        const Layout& l = layouts_[static_cast<std::size_t>(s.measure)];
        at = saturatingAdd(at, l.length);
        beats_ += l.beats;
    }
    // The closing entry is the end of the whole road, so stepStart_[step + 1] is the end of any
    // step.
    stepStart_.push_back(at);
}

Timeline::Layout Timeline::layOut(const song::Song& song, std::size_t j,
                                  const TempoMap& tempo) const
{
    Layout l;
    // The constructor calls this only for j below the first track's measure count, so the front
    // track has this measure.
    const song::MeasureData& first = song.Tracks.front().Measures[j];
    std::size_t expected = 0;
    for (const song::Track& track : song.Tracks)
        expected += j < track.Measures.size() ? track.Measures[j].Beats.size() : 0;
    l.events.reserve(expected + static_cast<std::size_t>(std::min<std::int64_t>(
                                    measureNumerator(first), kMaxPulsesPerMeasure)));
    l.beatIndex.reserve(first.Beats.size());
    const auto measure = static_cast<std::int32_t>(j);

    for (std::size_t ti = 0; ti < song.Tracks.size(); ++ti) {
        const song::Track& track = song.Tracks[ti];
        if (j >= track.Measures.size())
            continue;
        std::int64_t t = 0;
        const auto& beats = track.Measures[j].Beats;
        for (std::size_t k = 0; k < beats.size(); ++k) {
            TimelineEvent e;
            e.tick = t;
            e.measure = measure;
            e.beat = static_cast<std::int32_t>(k);
            e.track = static_cast<std::int32_t>(ti);
            // Every first-track beat becomes a Beat event with a 1-based ordinal, whether or not
            // it holds notes; other tracks add an event only for beats with notes.
            if (ti == 0) {
                e.kind = Kind::Beat;
                e.ordinal = ++l.beats;
                l.events.push_back(e);
            } else if (!beats[k].Notes.empty()) {
                e.kind = Kind::Notes;
                l.events.push_back(e);
            }
            t = std::min(t + song::effectiveDuration(beats[k].Duration), kMaxNs / 4);
        }
    }

    const std::int64_t length = measureTicks(song, j);
    const std::int64_t num = measureNumerator(first);
    // 3840 ticks is a whole note at 960 per quarter, so a pulse is one beat of the signature: 960
    // ticks for /4, 480 for /8; a denominator above 3840 gives 0 and no pulses.
    const std::int64_t pulse = 3840 / measureDenominator(first);
    if (pulse > 0) {
        // No real signature comes near the bound; it keeps a hostile one from flooding the run.
        const std::int64_t pulses = std::min<std::int64_t>(num, kMaxPulsesPerMeasure);
        // Pulses stop at the numerator or at the measure's length, whichever comes first: a 4/4
        // measure only 1920 ticks long gets pulses at 0 and 960, numbered 1 and 2.
        for (std::int64_t p = 0; p < length && p / pulse < pulses; p += pulse) {
            TimelineEvent e;
            e.kind = Kind::Pulse;
            e.tick = p;
            e.measure = measure;
            e.beat = static_cast<std::int32_t>(p / pulse + 1);
            l.events.push_back(e);
        }
    }
    std::sort(l.events.begin(), l.events.end(), [](const TimelineEvent& a, const TimelineEvent& b) {
        if (a.tick != b.tick)
            return a.tick < b.tick;
        if (rank(a) != rank(b))
            return rank(a) < rank(b);
        // std::sort is not stable; the beat index settles the remaining ties, so events of one
        // kind and track at one tick keep written order.
        return a.beat < b.beat;
    });

    // Times within the measure, segment by segment of the tempo in effect.
    const auto changes = tempo.changesIn(static_cast<std::int64_t>(j));
    auto change = changes.begin();
    double bpm = tempo.tempoAtStart(static_cast<std::int64_t>(j));
    std::int64_t segTick = 0;
    std::int64_t segNs = 0;
    // Events are visited in rising tick order, so this only moves forward. After each call, bpm is
    // the tempo in effect at that tick, which is what the event then reports.
    auto advanceTo = [&](std::int64_t tick) {
        while (change != changes.end() && change->tick <= tick) {
            const std::int64_t at = std::max(change->tick, segTick);
            segNs = saturatingAdd(nanoseconds(segNs),
                                  nanoseconds(ticksToNs(at - segTick, tickNanosecondsAt(bpm))))
                        .count();
            segTick = at;
            bpm = change->bpm;
            ++change;
        }
        return saturatingAdd(nanoseconds(segNs),
                             nanoseconds(ticksToNs(tick - segTick, tickNanosecondsAt(bpm))));
    };
    for (std::size_t i = 0; i < l.events.size(); ++i) {
        TimelineEvent& e = l.events[i];
        e.at = advanceTo(e.tick);
        e.bpm = roundedBpm(bpm);
        if (e.kind == Kind::Beat)
            l.beatIndex.push_back(i);
    }
    // The measure's length is timed after every event, which also takes in the changes up to its
    // end.
    l.length = advanceTo(length);

    // Every track's beats, each from its first tick to its last.
    const double startBpm = tempo.tempoAtStart(static_cast<std::int64_t>(j));
    l.trackFirst.reserve(song.Tracks.size() + 1);
    l.trackBeats.reserve(expected);
    for (const song::Track& track : song.Tracks) {
        // trackFirst holds each track's offset into trackBeats plus one closing entry, so track
        // t's beats run from trackFirst[t] to trackFirst[t + 1]; a track lacking this measure gets
        // an empty range.
        l.trackFirst.push_back(static_cast<std::uint32_t>(l.trackBeats.size()));
        if (j >= track.Measures.size())
            continue;
        // A fresh clock for each track, since each track's ticks restart at 0.
        TickClock clock(changes, startBpm);
        std::int64_t t = 0;
        nanoseconds start{0};
        for (const song::BeatData& b : track.Measures[j].Beats) {
            t = std::min(t + song::effectiveDuration(b.Duration), kMaxNs / 4);
            const nanoseconds end = clock.at(t);
            // A beat runs from the previous beat's end to the time its duration reaches, so a
            // track's beats follow one another without gaps.
            l.trackBeats.push_back({start, end});
            start = end;
        }
    }
    l.trackFirst.push_back(static_cast<std::uint32_t>(l.trackBeats.size()));
    return l;
}

std::optional<Timeline::BeatTime> Timeline::trackBeat(std::size_t step, std::size_t track,
                                                      std::size_t beat) const
{
    if (step >= road_.steps.size())
        return std::nullopt;
    const Layout& l = layouts_[static_cast<std::size_t>(road_.steps[step].measure)];
    // Checking track + 1 against the size also keeps a track number past the last from reading the
    // closing entry.
    if (track + 1 >= l.trackFirst.size() || beat >= l.trackFirst[track + 1] - l.trackFirst[track])
        return std::nullopt;
    const BeatTime& b = l.trackBeats[l.trackFirst[track] + beat];
    return BeatTime{saturatingAdd(stepStart_[step], b.start),
                    saturatingAdd(stepStart_[step], b.end)};
}

std::size_t Timeline::trackBeats(std::size_t step, std::size_t track) const
{
    if (step >= road_.steps.size())
        return 0;
    const Layout& l = layouts_[static_cast<std::size_t>(road_.steps[step].measure)];
    return track + 1 < l.trackFirst.size() ? l.trackFirst[track + 1] - l.trackFirst[track] : 0;
}

Timeline::Cursor Timeline::startAt(std::size_t step, std::int64_t beat) const
{
    // A step past the road gives a cursor already at the end, so next returns false at once.
    if (step >= road_.steps.size())
        return Cursor{road_.steps.size(), 0};
    const Layout& l = layouts_[static_cast<std::size_t>(road_.steps[step].measure)];
    if (l.beatIndex.empty())
        return Cursor{step, 0};
    // The beat is held to the measure's beats: -3 goes to the first, 99 in a 4-beat measure to the
    // fourth. Notes and the pulse at that tick rank after the beat, so they still follow it.
    const auto k = static_cast<std::size_t>(
        std::clamp<std::int64_t>(beat, 0, static_cast<std::int64_t>(l.beatIndex.size()) - 1));
    return Cursor{step, l.beatIndex[k]};
}

std::int64_t Timeline::beatsIn(std::size_t step) const
{
    if (step >= road_.steps.size())
        return 0;
    return layouts_[static_cast<std::size_t>(road_.steps[step].measure)].beats;
}

nanoseconds Timeline::beatStart(std::size_t step, std::int64_t beat) const
{
    if (step >= road_.steps.size())
        return end();
    const Layout& l = layouts_[static_cast<std::size_t>(road_.steps[step].measure)];
    // Beat 0 or below is the step's start; a beat at or past the count is the next step's start,
    // which is this step's end.
    if (beat <= 0 || l.beatIndex.empty())
        return stepStart_[step];
    if (beat >= static_cast<std::int64_t>(l.beatIndex.size()))
        return stepStart_[step + 1];
    return saturatingAdd(stepStart_[step],
                         l.events[l.beatIndex[static_cast<std::size_t>(beat)]].at);
}

bool Timeline::next(Cursor& c, TimelineEvent& out) const
{
    while (c.step < road_.steps.size()) {
        const Layout& l = layouts_[static_cast<std::size_t>(road_.steps[c.step].measure)];
        if (c.index < l.events.size()) {
            out = l.events[c.index++];
            // A layout's relative time becomes absolute by adding the step's start.
            out.at = saturatingAdd(stepStart_[c.step], out.at);
            out.step = static_cast<std::int64_t>(c.step);
            if (out.kind == Kind::Beat)
                out.ordinal += ordinalBefore_[c.step];
            return true;
        }
        // When a layout runs out, the cursor moves to the next step's first event; layouts with no
        // events are passed over by the same loop.
        ++c.step;
        c.index = 0;
    }
    return false;
}

std::vector<TimelineEvent> Timeline::all() const
{
    std::vector<TimelineEvent> out;
    Cursor c;
    TimelineEvent e;
    while (next(c, e))
        out.push_back(e);
    return out;
}

} // namespace corvanta::playback
