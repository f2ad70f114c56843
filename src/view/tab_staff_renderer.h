#pragma once

#include "view/draw_list.h"
#include "view/staff_layout.h"
#include "view/staff_lines.h"
#include "view/tab_staff_fields.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace corvanta::view {

// A run of drawing objects that all lie within one system's rows. The staff's object list is
// its segments in order: per system the header, then one segment per measure piece.
struct DrawSegment
{
    double top = 0;
    double bottom = 0;
    DrawList items;
};

struct StaffSize
{
    double width = 0;
    double height = 0;

    bool operator==(const StaffSize&) const = default;
};

// Owns the drawing objects of one staff and rebuilds them from the staff's fields. The list is
// always what a full rebuild gives; when only a highlight has moved since the last build, just
// the measures whose highlight changed are rebuilt, which keeps a moving playback cursor cheap
// on a staff that holds a whole track.
class TabStaffRenderer
{
public:
    explicit TabStaffRenderer(const TabStaffFields& fields);

    void Destroy() {}
    // Rebuilds every object for a widget of this width.
    void Layout(double width);
    // Width 400; height of the stacked systems at the width last laid out (the minimum width
    // before the first layout), or 40 without measures.
    StaffSize MinSize() const;
    // Height of the staff laid out at this width.
    double heightFor(double width) const;
    // The layout of the last build; null before the first.
    const StaffLayout* layout() const { return layout_.get(); }
    // The whole object list, in drawing order.
    DrawList Objects() const;
    const std::vector<DrawSegment>& Segments() const { return segments_; }
    std::size_t ObjectCount() const;
    // Brings the objects up to date with the fields at this width and returns the areas
    // whose drawing changed (everything after a full rebuild). A moved highlight or passage
    // redoes only the measures it left and reached.
    std::vector<Bounds> Refresh(double width);

private:
    struct Inputs
    {
        const song::MeasureData* measures = nullptr;
        std::size_t count = 0;
        // Where each measure's beats live: a list re-pointed at another song whose measures
        // happen to reuse the old address still differs here.
        std::size_t beatsFingerprint = 0;
        std::vector<std::string> tuning;
        bool dark = false;
        bool percussion = false;
        bool rhythm = true;
        double width = 0;

        bool operator==(const Inputs&) const = default;
    };
    struct Highlights
    {
        int activeMeasure = -1;
        int activeBeat = -1;
        int selectedMeasure = -1;
        int selectedBeat = -1;
        int passageFirstMeasure = -1;
        int passageFirstBeat = -1;
        int passageLastMeasure = -1;
        int passageLastBeat = -1;
        bool loopOn = false;
    };

    Inputs currentInputs(double width) const;
    Highlights currentHighlights() const;
    void rebuildAll(double width);
    void rebuildMeasure(int measure);
    std::size_t segmentOfPiece(int piece) const;

    const TabStaffFields& fields_;
    std::vector<DrawSegment> segments_;
    bool built_ = false;
    Inputs inputs_;
    Highlights highlights_;
    StaffLines lines_;
    std::unique_ptr<StaffLayout> layout_;
};

} // namespace corvanta::view
