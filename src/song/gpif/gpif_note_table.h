#pragma once

#include "song/song.h"

#include <pugixml.hpp>

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

// Conversion of GPIF notes into model notes, keyed by identifier.
namespace corvanta::song::gpif {

// A converted note. Its string is placed later, when the track's tuning is known.
struct NoteEntry
{
    NoteData Note;
    // GPIF string index, 0 being the lowest string; absent for notes written by pitch only.
    std::optional<std::int64_t> Str;
    // MIDI pitch of a note without fret and string (voices, keyboards, GP6 drums).
    std::optional<std::int64_t> Pitch;
    // The "Midi" property: the sounding pitch of a fretted note.
    std::optional<std::int64_t> Midi;
    // Pitch of the note a trill alternates with, as the file writes it.
    std::optional<std::int64_t> TrillPitch;
    // First note of a legato pair; hammer-on or pull-off follows from the next note's fret.
    bool HopoOrigin = false;
    // Index into the track's drum-kit articulations ("InstrumentArticulation").
    std::optional<std::int64_t> Articulation;
    // The fret or string is written but unreadable: only a drum kit can still place the note,
    // by the drum its articulation names.
    bool Unplaced = false;
};

// Converts one "Note" element; empty when the note has neither a usable fret and string nor a
// pitch nor a drum-kit articulation.
std::optional<NoteEntry> convertNote(pugi::xml_node note);

// General MIDI percussion number of a GP6 drum-kit element and variation; empty for an element
// outside the kit.
std::optional<std::int64_t> drumKitMidi(std::int64_t element, std::int64_t variation);

// Bend curve of a "BendEffect" element: one point per "BendPoint", file positions kept.
BendEnvelope gp6BendEnvelope(pugi::xml_node bendEffect);

using NoteTable = std::unordered_map<std::string_view, NoteEntry>;

// Trimmed note identifier -> converted note, for every note that converts. Later notes with an
// identifier already present replace the earlier one.
NoteTable buildNoteTable(const std::vector<pugi::xml_node>& notes);

} // namespace corvanta::song::gpif
