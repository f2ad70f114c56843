#pragma once

#include "view/draw_list.h"
#include "view/rhythm.h"
#include "view/staff_layout.h"
#include "view/staff_lines.h"
#include "view/staff_palette.h"
#include "view/tab_staff_fields.h"

namespace corvanta::view {

// The lines a staff's fields ask for: the kit pieces of a drum track, the strings otherwise.
StaffLines linesOf(const TabStaffFields& fields);
LayoutOptions optionsOf(const TabStaffFields& fields);

// Turns a staff's fields into drawing objects, one system header or one measure piece at a
// time, at the places a StaffLayout gives. Each piece depends only on the fields and the
// layout, so a piece can be rebuilt alone and still match a full rebuild.
class StaffBuilder
{
public:
    StaffBuilder(const TabStaffFields& fields, const StaffLines& lines, const StaffLayout& layout);

    // Line names, lines and the opening bar line of a system.
    void addSystemHeader(int system, DrawList& out) const;
    // Everything of one piece of a measure, from its repeat sign to its closing bar line.
    void addPiece(int piece, DrawList& out) const;

private:
    struct Frame;

    void addRepeatDots(double x, double v, DrawList& out) const;
    void addTopRows(const song::MeasureData& m, const Frame& f, DrawList& out) const;
    void addClef(const Frame& f, DrawList& out) const;
    void addTimeSignature(const song::MeasureData& m, const Frame& f, DrawList& out) const;
    void addPassage(const Frame& f, DrawList& out) const;
    void addHighlights(const Frame& f, DrawList& out) const;
    void addBeatRows(const song::MeasureData& m, const Frame& f, DrawList& out) const;
    void addSpans(const song::MeasureData& m, const Frame& f, DrawList& out) const;
    // Where a chord name over `beat` of the piece must end.
    double chordRoomEnd(const Frame& f, int beat) const;
    void addVibrato(const song::MeasureData& m, const Frame& f, DrawList& out) const;
    void addTechniques(const song::MeasureData& m, const Frame& f, DrawList& out) const;
    void addNotes(const song::MeasureData& m, const Frame& f, DrawList& out) const;
    void addBends(const song::MeasureData& m, const Frame& f, DrawList& out) const;
    void addConnectors(const song::MeasureData& m, const Frame& f, DrawList& out) const;
    void addRhythm(const song::MeasureData& m, const Frame& f, DrawList& out) const;
    void addRest(const NoteValue& v, double x, double r, DrawList& out) const;
    void addClosingBar(const song::MeasureData& m, const Frame& f, DrawList& out) const;

    const TabStaffFields& fields_;
    const StaffLines& lines_;
    const StaffLayout& layout_;
    const StaffPalette& pal_;
};

// The staff's whole object list for a widget of the given width: for each system its header,
// then its measure pieces. Empty without measures.
DrawList rebuild(const TabStaffFields& fields, double width);

} // namespace corvanta::view
