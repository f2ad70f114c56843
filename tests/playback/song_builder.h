/*
 * Small builders assemble test songs from the bottom up. beat puts notes on consecutive strings,
 * measure and quarters group beats under a time signature, and track numbers its measures from 1
 * on top of song::defaultTrack. makeSong and oneTrackSong then wrap the tracks in a shared Song
 * with a fixed title and a 4/4 signature.
 */
#pragma once

#include "song/song.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace corvanta::playback::testing {

// A beat with one note per fret given (string 1, 2, ... in order).
inline song::BeatData beat(std::int64_t duration, std::initializer_list<std::int64_t> frets = {0})
{
    song::BeatData b;
    b.Duration = duration;
    // Strings are numbered from 1 in the order the frets are given, so {3, 5} yields string 1 fret
    // 3 and string 2 fret 5; an empty list makes a beat with no notes.
    std::int64_t string = 1;
    for (std::int64_t f : frets) {
        song::NoteData n;
        n.String = string++;
        n.Fret = f;
        b.Notes.push_back(n);
    }
    return b;
}

inline song::MeasureData measure(std::int64_t num, std::int64_t den,
                                 std::vector<song::BeatData> beats)
{
    song::MeasureData m;
    m.Numerator = num;
    m.Denominator = den;
    m.Beats = std::move(beats);
    return m;
}

// A measure of quarter-note beats, one note each.
inline song::MeasureData quarters(std::int64_t num, std::int64_t den, int count)
{
    std::vector<song::BeatData> beats;
    for (int i = 0; i < count; ++i)
        beats.push_back(beat(960, {i}));
    return measure(num, den, std::move(beats));
}

inline song::Track track(std::vector<song::MeasureData> measures)
{
    song::Track t = song::defaultTrack();
    t.Measures = std::move(measures);
    // Numbers are reassigned from position, 1-based, overwriting any Number the measures already
    // had.
    for (std::size_t i = 0; i < t.Measures.size(); ++i)
        t.Measures[i].Number = static_cast<std::int64_t>(i) + 1;
    return t;
}

inline song::SongPtr makeSong(std::vector<song::Track> tracks, std::int64_t tempo = 120)
{
    auto s = std::make_shared<song::Song>();
    s->Title = "Test";
    s->Tempo = tempo;
    s->TimeSignature = "4/4";
    s->Tracks = std::move(tracks);
    return s;
}

inline song::SongPtr oneTrackSong(std::vector<song::MeasureData> measures, std::int64_t tempo = 120)
{
    return makeSong({track(std::move(measures))}, tempo);
}

} // namespace corvanta::playback::testing
