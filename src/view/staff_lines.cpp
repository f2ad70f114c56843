/*
 * Maps a track's notes onto the lines of a tab staff and decides what text each note shows there.
 * stringLines gives a fretted staff one line per tuning name. drumLines scans measures, groups
 * drum numbers by kit piece through pieceOf and orders the lines by each piece's rank. The
 * resulting StaffLines answers per-note queries (lineOf, labelOf, graceLabelOf) and per-beat ones
 * (harmonic marks, vibrato, staccato), and the per-beat ones look only at notes that have a line
 * on this staff.
 */
#include "view/staff_lines.h"

#include "view/fret_label.h"

#include <algorithm>
#include <array>
#include <map>

namespace corvanta::view {

namespace {

struct KitPiece
{
    const char* label;
    // Place from the top of the staff: cymbals first, the bass drum last.
    int rank;
    // Drums are struck heads ("o"); cymbals and hi-hats are crossed ("x").
    bool cymbal;
};

// Numbers that share a label also share a rank, so drumLines puts them on one line; any number not
// listed becomes Perc at rank 18, below Cowb and above BD at 20.
KitPiece pieceOf(int drum)
{
    switch (drum) {
    case 49:
    case 57:
        return {"Crash", 0, true};
    case 52:
        return {"China", 1, true};
    case 55:
        return {"Splash", 2, true};
    case 51:
    case 59:
        return {"Ride", 3, true};
    case 53:
        return {"Bell", 4, true};
    case 42:
    case 44:
    case 46:
        return {"HH", 5, true};
    case 50:
        return {"T1", 6, false};
    case 48:
        return {"T2", 7, false};
    case 47:
        return {"T3", 8, false};
    case 45:
        return {"T4", 9, false};
    case 43:
        return {"FT", 10, false};
    case 41:
        return {"FT2", 11, false};
    case 37:
        return {"SS", 12, false};
    case 38:
    case 40:
        return {"SD", 13, false};
    case 39:
        return {"Clap", 14, false};
    case 54:
        return {"Tamb", 15, true};
    case 56:
        return {"Cowb", 16, false};
    case 35:
    case 36:
        return {"BD", 20, false};
    default:
        return {"Perc", 18, false};
    }
}

} // namespace

std::string drumLabel(int drum)
{
    return pieceOf(drum).label;
}

// For drums the line comes from the table drumLines filled, and a number outside that table gives
// 0; for fretted staves the string number is the line itself, and 0 when outside 1..count().
int StaffLines::lineOf(const song::NoteData& n) const
{
    if (drums) {
        const std::int64_t d = drumNumber(n);
        if (d < 0 || d >= static_cast<std::int64_t>(lineOfDrum.size()))
            return 0;
        return lineOfDrum[static_cast<std::size_t>(d)];
    }
    if (n.String < 1 || n.String > count())
        return 0;
    return static_cast<int>(n.String);
}

std::string StaffLines::labelOf(const song::NoteData& n) const
{
    if (!drums) {
        if (noteNames && n.String >= 1 && n.String <= static_cast<std::int64_t>(tuningMIDI.size()))
            return n.DeadNote ? "x"
                              : song::getNoteName(
                                    tuningMIDI[static_cast<std::size_t>(n.String - 1)] + n.Fret);
        return fretNumberLabel(n);
    }
    // A drum number outside 0..127 never reaches pieceOf and is drawn as a struck head; a ghosted
    // SD reads "(o)", a ghosted Crash "(x)".
    const std::int64_t d = drumNumber(n);
    const bool cymbal = d >= 0 && d < 128 && pieceOf(static_cast<int>(d)).cymbal;
    std::string hit = cymbal ? "x" : "o";
    // An open hi-hat is marked open, as drum tab writes it.
    if (d == 46)
        hit = "o";
    // Accents are marked above the staff like any other track's; a capital O would read as an
    // open string's 0.
    if (n.GhostNote)
        hit = "(" + hit + ")";
    return hit;
}

std::string StaffLines::graceLabelOf(const song::NoteData& n) const
{
    if (!n.GraceNote)
        return {};
    if (drums) {
        // The grace note's fret is read as its drum number and chooses x or o in the same way
        // labelOf does.
        const std::int64_t d = n.GraceNote->Fret;
        return d >= 0 && d < 128 && pieceOf(static_cast<int>(d)).cymbal ? "x" : "o";
    }
    if (noteNames && n.String >= 1 && n.String <= static_cast<std::int64_t>(tuningMIDI.size()))
        return song::getNoteName(tuningMIDI[static_cast<std::size_t>(n.String - 1)] +
                                 n.GraceNote->Fret);
    return std::to_string(n.GraceNote->Fret);
}

std::string StaffLines::harmonicMarksOf(const song::BeatData& b) const
{
    if (drums)
        return {};
    std::string out;
    for (const auto& n : b.Notes) {
        // A tied continuation carries on its first note's harmonic: the mark stands there only.
        if (lineOf(n) == 0 || n.DeadNote || n.TieDestination)
            continue;
        const std::string mark = harmonicMark(n.Harmonic);
        // A mark already found anywhere in the output is skipped, so three notes of the same
        // harmonic kind still give one mark.
        if (mark.empty() || out.find(mark) != std::string::npos)
            continue;
        if (!out.empty())
            out += ' ';
        out += mark;
    }
    return out;
}

bool StaffLines::hasVibrato(const song::BeatData& b) const
{
    // Drum staves never report vibrato, while hasStaccato below also applies to them.
    return !drums && std::any_of(b.Notes.begin(), b.Notes.end(), [this](const song::NoteData& n) {
        return n.Vibrato && lineOf(n) != 0;
    });
}

bool StaffLines::hasStaccato(const song::BeatData& b) const
{
    return std::any_of(b.Notes.begin(), b.Notes.end(),
                       [this](const song::NoteData& n) { return n.Staccato && lineOf(n) != 0; });
}

StaffLines stringLines(const std::vector<std::string>& tuning)
{
    static const std::vector<std::string> kStandard = {"e", "B", "G", "D", "A", "E"};
    StaffLines lines;
    // The tuning's length sets the line count, so a seven-name tuning gives seven lines; noteNames
    // and tuningMIDI keep their defaults.
    lines.names = tuning.empty() ? kStandard : tuning;
    return lines;
}

StaffLines drumLines(std::span<const song::MeasureData> measures)
{
    // Pieces keyed by their place on the staff, each with the drum numbers that share it.
    std::map<std::pair<int, std::string>, std::vector<int>> used;
    // The map sorts by rank, then label, which becomes the top-to-bottom order of the lines; each
    // drum number is recorded once per piece.
    for (const auto& m : measures) {
        for (const auto& b : m.Beats) {
            for (const auto& n : b.Notes) {
                const std::int64_t d = drumNumber(n);
                if (d < 0 || d > 127)
                    continue;
                const KitPiece p = pieceOf(static_cast<int>(d));
                auto& drums = used[{p.rank, p.label}];
                if (std::find(drums.begin(), drums.end(), static_cast<int>(d)) == drums.end())
                    drums.push_back(static_cast<int>(d));
            }
        }
    }
    StaffLines lines;
    lines.drums = true;
    for (const auto& [key, drums] : used) {
        lines.names.push_back(key.second);
        for (int d : drums)
            lines.lineOfDrum[static_cast<std::size_t>(d)] = lines.count();
    }
    // With no drum hits at all, the staff keeps one line named Drums and every lineOfDrum entry
    // stays -1.
    if (lines.names.empty())
        lines.names.push_back("Drums");
    return lines;
}

} // namespace corvanta::view
