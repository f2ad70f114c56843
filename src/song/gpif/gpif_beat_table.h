#pragma once

#include "song/song.h"

#include <pugixml.hpp>

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

// Conversion of GPIF beats and rhythms, keyed by identifier.
namespace corvanta::song::gpif {

struct GpifRhythm;

// A rhythm's length in ticks and the note value it is written with (8 for an eighth).
struct RhythmEntry
{
    std::int64_t Ticks = 0;
    std::int64_t NoteValue = 0;
};

using RhythmTable = std::unordered_map<std::string_view, RhythmEntry>;

RhythmTable buildRhythmTable(const std::vector<GpifRhythm>& rhythms);

struct BeatEntry
{
    std::vector<std::string_view> NoteIDs;
    // Only a beat with a "Chord" element names a chord.
    bool HasChord = false;
    std::string_view ChordID;
    std::int64_t Duration = 0;
    // Note value of the beat's rhythm, the duration code of a grace note made from it.
    std::int64_t NoteValue = 0;
    bool FadeIn = false;
    std::optional<BendEnvelope> TremoloBar;
    std::int64_t Slap = 0;
    std::int64_t StrokeDown = 0;
    std::int64_t StrokeUp = 0;
    // Tremolo picking of every note of the beat: 8, 16 or 32.
    std::int64_t TremoloPick = 0;
    // A grace beat takes no time; its notes ornament the next beat's notes.
    bool Grace = false;
    bool GraceOnBeat = false;
    std::int64_t Dynamic = 0;
};

BeatEntry convertBeat(pugi::xml_node beat, const RhythmTable& rhythms);

using BeatTable = std::unordered_map<std::string_view, BeatEntry>;

BeatTable buildBeatTable(const std::vector<pugi::xml_node>& beats, const RhythmTable& rhythms);

} // namespace corvanta::song::gpif
