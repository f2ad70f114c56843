#pragma once

// What the score readers promise of every song they accept, checked by the harnesses that read
// fuzzed files. Anything else (empty beats, zero durations, notes on strings the track lacks) is
// a valid song that consumers must handle.

#include "song/song.h"
#include "song/song_limits.h"

#include <cstddef>
#include <string>

namespace corvanta::fuzzing {

inline bool isUtf8(const std::string& s)
{
    return song::validUtf8(s) == s;
}

inline void checkSongShape(const song::Song& s, std::size_t inputBytes)
{
    if (s.Tracks.empty() || s.Title.empty())
        __builtin_trap();
    for (const std::string* t : {&s.Title, &s.Subtitle, &s.Artist, &s.Album, &s.TempoText,
                                 &s.TimeSignature, &s.KeySignature, &s.ReadWarning})
        if (!isUtf8(*t))
            __builtin_trap();
    const song::ReadBudget budget(inputBytes);
    const auto measures = s.Tracks.front().Measures.size();
    std::size_t beats = 0;
    std::size_t notes = 0;
    for (const auto& track : s.Tracks) {
        if (track.Measures.size() != measures || track.Tuning.size() != track.TuningMIDI.size() ||
            track.TuningMIDI.size() > song::kMaxTrackStrings || !isUtf8(track.Name))
            __builtin_trap();
        for (const auto& m : track.Measures) {
            if (m.Numerator < 0 || m.Numerator > song::kMaxNumerator || m.Denominator < 0 ||
                m.Denominator > song::kMaxDenominator || !isUtf8(m.Chord) || !isUtf8(m.Direction))
                __builtin_trap();
            beats += m.Beats.size();
            for (const auto& b : m.Beats) {
                if (b.Duration < 0 || b.Duration > song::kMaxBeatTicks)
                    __builtin_trap();
                notes += b.Notes.size();
            }
        }
    }
    if (beats > budget.maxBeats() || notes > budget.maxNotes())
        __builtin_trap();
}

} // namespace corvanta::fuzzing
