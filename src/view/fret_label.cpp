/*
 * Turns a note's flags into the text written on its string line. fretNumberLabel folds in only the
 * signs attached to the number. fretLabel starts from that, then appends the marks for harmonics 2
 * and 3 and the vibrato and staccato signs. harmonicMark gives a harmonic's mark on its own.
 */
#include "view/fret_label.h"

namespace corvanta::view {

std::string fretNumberLabel(const song::NoteData& note)
{
    if (note.DeadNote)
        return "x";
    std::string label = std::to_string(note.Fret);
    if (note.GhostNote)
        label = "(" + label + ")";
    // Tapping is added after the ghost parentheses, so a ghosted, tapped fret 5 reads "T(5)", and
    // a natural harmonic then encloses both.
    if (note.Tapping)
        label = "T" + label;
    if (note.Harmonic == 1)
        label = "<" + label + ">";
    return label;
}

std::string fretLabel(const song::NoteData& note)
{
    // A dead note has no pitch, so none of the pitch decorations apply to it.
    if (note.DeadNote)
        return "x";
    std::string label = fretNumberLabel(note);
    if (note.Harmonic == 2)
        label += "A.H.";
    else if (note.Harmonic == 3)
        label += "P.H.";
    if (note.Vibrato)
        label += "~";
    if (note.Staccato)
        label += "\u00b7";
    return label;
}

std::string harmonicMark(std::int64_t harmonic)
{
    switch (harmonic) {
    case 2:
        return "A.H.";
    case 3:
        return "P.H.";
    case 4:
        return "T.H.";
    case 5:
        return "S.H.";
    default:
        return {};
    }
}

} // namespace corvanta::view
