#pragma once

#include "view/draw_list.h"
#include "view/staff_geometry.h"
#include "view/staff_palette.h"
#include "view/tab_staff_fields.h"

namespace corvanta::view {

// Turns a staff's fields into drawing objects, one system header or one measure at a time.
// Each piece depends only on the fields, the width and (for the time signature) the measure
// before it, so a piece can be rebuilt alone and still match a full rebuild.
class StaffBuilder
{
public:
    // `width` is the widget's width; drawing uses at least the minimum drawing width.
    StaffBuilder(const TabStaffFields& fields, double width);

    const StaffGeometry& geometry() const { return geo_; }
    double width() const { return width_; }

    // String names, string lines, the opening bar line and an opening repeat at the start.
    void addSystemHeader(int system, DrawList& out) const;
    // Everything of one measure, from its repeat sign to its ties.
    void addMeasure(int measure, DrawList& out) const;

private:
    struct MeasureFrame;

    void addRepeatDots(double x, double v, DrawList& out) const;
    void addEnding(const song::MeasureData& m, const MeasureFrame& f, DrawList& out) const;
    void addMeasureNumber(const song::MeasureData& m, const MeasureFrame& f, DrawList& out) const;
    void addChordAndDirection(const song::MeasureData& m, const MeasureFrame& f,
                              DrawList& out) const;
    void addTimeSignature(int measure, const MeasureFrame& f, DrawList& out) const;
    void addAnnotations(const song::MeasureData& m, const MeasureFrame& f, DrawList& out) const;
    void addHighlights(int measure, const MeasureFrame& f, DrawList& out) const;
    void addNotes(const song::MeasureData& m, const MeasureFrame& f, DrawList& out) const;
    void addNote(const song::NoteData& n, double a, const MeasureFrame& f, DrawList& out) const;
    void addSlides(const song::MeasureData& m, const MeasureFrame& f, DrawList& out) const;
    void addLegatoLetters(const song::MeasureData& m, const MeasureFrame& f, DrawList& out) const;
    void addTies(const song::MeasureData& m, const MeasureFrame& f, DrawList& out) const;
    void addClosingBar(const song::MeasureData& m, const MeasureFrame& f, DrawList& out) const;

    bool validString(std::int64_t s) const { return s >= 1 && s <= geo_.numStrings(); }

    const TabStaffFields& fields_;
    StaffGeometry geo_;
    double width_;
    const StaffPalette& pal_;
};

// The staff's whole object list for a widget of the given width: for each system its header,
// then its measures. Empty without measures.
DrawList rebuild(const TabStaffFields& fields, double width);

} // namespace corvanta::view
