/*
 * Names MIDI pitches, supplies the standard guitar tuning and a default track built from it, and
 * maps each DirectionKind to its file name and display text through one table indexed by the
 * enumerator.
 */
#include "song/song.h"

#include <array>
#include <utility>

namespace corvanta::song {

std::string getNoteName(std::int64_t midi)
{
    static const char* const kNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                           "F#", "G",  "G#", "A",  "A#", "B"};
    // Floor division keeps negative numbers on the same scale: -1 is "B-2".
    std::int64_t octave = midi / 12;
    // The % operator truncates toward zero, so a negative MIDI number leaves a negative remainder,
    // which the branch below shifts into 0 to 11 by borrowing one octave.
    std::int64_t pc = midi % 12;
    if (pc < 0) {
        pc += 12;
        octave -= 1;
    }
    // Octave numbers start one below the quotient: 64 gives quotient 5 and class 4, so "E4".
    return std::string(kNames[pc]) + std::to_string(octave - 1);
}

const std::vector<std::int64_t>& standardTuningMIDI()
{
    // Ordered from string 1, the highest, so index k holds string k+1.
    static const std::vector<std::int64_t> kTuning = {64, 59, 55, 50, 45, 40};
    return kTuning;
}

namespace {

struct DirectionNames
{
    std::string_view name;
    std::string_view text;
};

// Indexed by DirectionKind.
constexpr std::array<DirectionNames, kDirectionKinds> kDirectionNames = {{
    {"Coda", "% Coda"},
    {"DoubleCoda", "%% Double Coda"},
    {"Segno", "%"},
    {"SegnoSegno", "%%"},
    {"Fine", "Fine"},
    {"DaCapo", "D.C."},
    {"DaCapoAlCoda", "D.C. al Coda"},
    {"DaCapoAlDoubleCoda", "D.C. al Double Coda"},
    {"DaCapoAlFine", "D.C. al Fine"},
    {"DaSegno", "D.S."},
    {"DaSegnoAlCoda", "D.S. al Coda"},
    {"DaSegnoAlDoubleCoda", "D.S. al Double Coda"},
    {"DaSegnoAlFine", "D.S. al Fine"},
    {"DaSegnoSegno", "D.S.S."},
    {"DaSegnoSegnoAlCoda", "D.S.S. al Coda"},
    {"DaSegnoSegnoAlDoubleCoda", "D.S.S. al Double Coda"},
    {"DaSegnoSegnoAlFine", "D.S.S. al Fine"},
    {"DaCoda", "Dal Coda"},
    {"DaDoubleCoda", "Dal Double Coda"},
}};

} // namespace

std::string_view directionKindName(DirectionKind kind)
{
    return kDirectionNames[static_cast<std::size_t>(kind)].name;
}

std::string_view directionKindText(DirectionKind kind)
{
    return kDirectionNames[static_cast<std::size_t>(kind)].text;
}

std::optional<DirectionKind> directionKindFromName(std::string_view name)
{
    // An exact, case-sensitive match; the index found is the enumerator because the table follows
    // the enum's order.
    for (std::size_t i = 0; i < kDirectionNames.size(); ++i) {
        if (kDirectionNames[i].name == name)
            return static_cast<DirectionKind>(i);
    }
    return std::nullopt;
}

Track defaultTrack()
{
    Track t;
    t.Name = "Guitar";
    t.TuningMIDI = standardTuningMIDI();
    // The names come from the MIDI numbers, so both tuning lists match in length and order.
    for (auto m : t.TuningMIDI)
        t.Tuning.push_back(getNoteName(m));
    return t;
}

} // namespace corvanta::song
