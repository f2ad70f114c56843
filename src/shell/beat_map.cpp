/*
 * Finds which beat of one track sounds at the same moment as a given beat of another track, within
 * one measure. measureOf and trackOf check the signed indices and give null when out of range.
 * beatTick sums the durations before a beat to get its tick, and beatAtTick walks a track's beats
 * to find the one covering a tick. mapBeat and mapBeatEnd chain these steps and return the empty
 * position as soon as any step fails.
 */
#include "shell/beat_map.h"

#include <cstddef>

namespace corvanta::shell {

namespace {

const song::MeasureData* measureOf(const song::Track& track, std::int64_t measure)
{
    if (measure < 0 || static_cast<std::size_t>(measure) >= track.Measures.size())
        return nullptr;
    return &track.Measures[static_cast<std::size_t>(measure)];
}

const song::Track* trackOf(const song::Song& song, std::int64_t track)
{
    if (track < 0 || static_cast<std::size_t>(track) >= song.Tracks.size())
        return nullptr;
    return &song.Tracks[static_cast<std::size_t>(track)];
}

} // namespace

std::int64_t beatTick(const song::Track& track, std::int64_t measure, std::int64_t beat)
{
    const song::MeasureData* m = measureOf(track, measure);
    if (!m || beat < 0 || static_cast<std::size_t>(beat) >= m->Beats.size())
        return -1;
    // Example: with beats lasting 960, 480 and 480, beat 2 starts at tick 1440.
    std::int64_t t = 0;
    for (std::size_t k = 0; k < static_cast<std::size_t>(beat); ++k)
        t += song::effectiveDuration(m->Beats[k].Duration);
    return t;
}

std::int64_t beatAtTick(const song::Track& track, std::int64_t measure, std::int64_t tick)
{
    const song::MeasureData* m = measureOf(track, measure);
    if (!m || m->Beats.empty())
        return -1;
    std::int64_t t = 0;
    std::int64_t found = 0;
    // The loop stops at the first beat that starts after `tick`, so `found` keeps the last beat
    // starting at or before it. Example: with beats of 960 and 960 and a tick of 1000, k=0 sets
    // found 0 and t 960; at k=1, t=960 is not past the tick, so found becomes 1.
    for (std::size_t k = 0; k < m->Beats.size(); ++k) {
        if (t > tick)
            break;
        found = static_cast<std::int64_t>(k);
        t += song::effectiveDuration(m->Beats[k].Duration);
    }
    return found;
}

playback::Position mapBeat(const song::Song& song, std::int64_t from, std::int64_t to,
                           playback::Position position)
{
    const song::Track* a = trackOf(song, from);
    const song::Track* b = trackOf(song, to);
    if (!a || !b)
        return {};
    const std::int64_t tick = beatTick(*a, position.measure, position.beat);
    if (tick < 0)
        return {};
    const std::int64_t beat = beatAtTick(*b, position.measure, tick);
    if (beat < 0)
        return {};
    return {position.measure, beat};
}

playback::Position mapBeatEnd(const song::Song& song, std::int64_t from, std::int64_t to,
                              playback::Position position)
{
    const song::Track* a = trackOf(song, from);
    const song::Track* b = trackOf(song, to);
    // The measure is checked in `to` here because the beat -1 return below skips beatAtTick, which
    // is otherwise the only check of that measure.
    if (!a || !b || !measureOf(*b, position.measure))
        return {};
    if (position.beat == -1)
        return position;
    const std::int64_t tick = beatTick(*a, position.measure, position.beat);
    if (tick < 0)
        return {};
    // beatTick returned a tick, so both indexes lie within track a.
    const std::int64_t end =
        tick + song::effectiveDuration(a->Measures[static_cast<std::size_t>(position.measure)]
                                           .Beats[static_cast<std::size_t>(position.beat)]
                                           .Duration);
    // Using end - 1 leaves out a beat of `to` that starts exactly at `end`. Example: a 960-long
    // beat at tick 0, against beats of 480, gives beat 1.
    const std::int64_t beat = beatAtTick(*b, position.measure, end - 1);
    if (beat < 0)
        return {};
    return {position.measure, beat};
}

} // namespace corvanta::shell
