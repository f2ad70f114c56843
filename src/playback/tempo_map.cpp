/*
 * Builds a sorted list of tempo points from the song's opening tempo and its tempo changes, all
 * scaled by the user's override. It then records, per measure, which point holds at the measure's
 * start and where that measure's own points end. tempoAtStart and changesIn answer from those two
 * indexes alone. The first point is at measure 0, tick 0, so every lookup has a point to fall back
 * on.
 */
#include "playback/tempo_map.h"

#include <algorithm>
#include <cmath>

namespace corvanta::playback {

std::int64_t tickNanosecondsAt(double bpm)
{
    // At 120 bpm: 60e9 / (120 * 960) = 60e9 / 115200 = 520833.33..., truncated to 520833 ns.
    return static_cast<std::int64_t>(60'000'000'000.0 / (bpm * 960.0));
}

TempoMap::TempoMap(const song::Song& song, std::int64_t customBPM)
{
    const double opening = static_cast<double>(song::effectiveTempo(song.Tempo));
    const auto measures =
        song.Tracks.empty() ? std::size_t{0} : song.Tracks.front().Measures.size();
    // Scaling by custom / opening keeps an unchanged tempo exact: 120 * 90 / 120 is 90.
    const double custom = static_cast<double>(customBPM);
    auto scaled = [&](double bpm) {
        const double v = customBPM > 0 ? bpm * custom / opening : bpm;
        return std::clamp(v, kMinMapTempo, kMaxMapTempo);
    };

    points_.push_back({0, 0, scaled(opening)});
    for (const song::TempoChange& c : song.TempoChanges) {
        // Non-positive, NaN or infinite tempos and changes outside the first track's measures are
        // dropped; the negated comparison also catches NaN, since NaN > 0 is false.
        if (!(c.Tempo > 0) || !std::isfinite(c.Tempo) || c.Measure < 0 ||
            static_cast<std::size_t>(c.Measure) >= measures)
            continue;
        Point p{c.Measure, std::max<std::int64_t>(c.Tick, 0), scaled(c.Tempo)};
        // Readers give changes in order; a change out of order is moved to its place.
        auto at =
            std::upper_bound(points_.begin(), points_.end(), p, [](const Point& a, const Point& b) {
                return a.measure != b.measure ? a.measure < b.measure : a.tick < b.tick;
            });
        // Two changes at one place: the later one in the file holds from there.
        if (at != points_.begin() && std::prev(at)->measure == p.measure &&
            std::prev(at)->tick == p.tick)
            *std::prev(at) = p;
        else
            points_.insert(at, p);
    }

    startPoint_.assign(measures, 0);
    endPoint_.assign(measures, 0);
    std::size_t next = 0;
    for (std::size_t m = 0; m < measures; ++m) {
        // Points at tick 0 of measure m take effect at its start, so the last of them becomes the
        // start point; without one, the last point of an earlier measure holds.
        while (next < points_.size() && points_[next].measure == static_cast<std::int64_t>(m) &&
               points_[next].tick == 0)
            ++next;
        startPoint_[m] = next == 0 ? 0 : next - 1;
        while (next < points_.size() && points_[next].measure == static_cast<std::int64_t>(m))
            ++next;
        // For a measure without points of its own, endPoint_ is startPoint_ + 1, so changesIn
        // returns nothing.
        endPoint_[m] = next;
    }
}

double TempoMap::tempoAtStart(std::int64_t measure) const
{
    // An out-of-range measure gets the scaled opening tempo.
    if (measure < 0 || static_cast<std::size_t>(measure) >= startPoint_.size())
        return points_.front().bpm;
    return points_[startPoint_[static_cast<std::size_t>(measure)]].bpm;
}

std::span<const TempoMap::Point> TempoMap::changesIn(std::int64_t measure) const
{
    if (measure < 0 || static_cast<std::size_t>(measure) >= startPoint_.size())
        return {};
    const auto m = static_cast<std::size_t>(measure);
    const std::size_t first = startPoint_[m] + 1;
    const std::size_t end = endPoint_[m];
    if (first >= end)
        return {};
    return std::span<const Point>(points_).subspan(first, end - first);
}

} // namespace corvanta::playback
