/*
 * Turns the tab staff's fields into draw lists split into segments: one header per system,
 * followed by one segment per measure piece, each tagged with the vertical band it may paint in.
 * rebuildAll lays out the whole staff and records the inputs and highlights it used. Refresh
 * compares the fields against those records and either rebuilds everything or rebuilds only the
 * measures whose highlights moved, then returns the areas to repaint. heightFor and MinSize reuse
 * the stored layout while the inputs still match and otherwise measure a temporary one.
 */
#include "view/tab_staff_renderer.h"

#include "view/staff_builder.h"

#include <algorithm>
#include <cstdint>

namespace corvanta::view {

namespace {

// Texts and marks may reach a little outside their system's nominal rows.
constexpr double kSegmentSlack = 12;

// Room for a piece's objects up front: growing many small lists costs more than building.
std::size_t estimatedObjects(const song::MeasureData& m)
{
    // A measure of 4 beats and 8 notes reserves 16 + 24 + 32 = 72 objects.
    std::size_t notes = 0;
    for (const auto& b : m.Beats)
        notes += b.Notes.size();
    return 16 + 6 * m.Beats.size() + 4 * notes;
}

} // namespace

TabStaffRenderer::TabStaffRenderer(const TabStaffFields& fields) : fields_(fields) {}

void TabStaffRenderer::Layout(double width)
{
    rebuildAll(width);
}

double TabStaffRenderer::heightFor(double width) const
{
    if (fields_.Measures.empty())
        return kEmptyHeight;
    // Both sides of the comparison clamp the width to kMinDrawWidth, so any width below it matches
    // a build made at the minimum.
    if (layout_ && built_ && currentInputs(width) == inputs_)
        return layout_->totalHeight();
    return StaffLayout(fields_.Measures, linesOf(fields_), width, optionsOf(fields_)).totalHeight();
}

StaffSize TabStaffRenderer::MinSize() const
{
    if (fields_.Measures.empty())
        return {kMinDrawWidth, kEmptyHeight};
    // Before any build the height is measured at the minimum width; after one, at the width last
    // built with.
    return {kMinDrawWidth, heightFor(built_ ? inputs_.width : kMinDrawWidth)};
}

DrawList TabStaffRenderer::Objects() const
{
    DrawList all;
    all.reserve(ObjectCount());
    for (const auto& seg : segments_)
        all.insert(all.end(), seg.items.begin(), seg.items.end());
    return all;
}

std::size_t TabStaffRenderer::ObjectCount() const
{
    std::size_t n = 0;
    for (const auto& seg : segments_)
        n += seg.items.size();
    return n;
}

TabStaffRenderer::Inputs TabStaffRenderer::currentInputs(double width) const
{
    // The fingerprint mixes in each measure's beat storage address and beat count, so a
    // reallocated or resized beat list forces a full rebuild even when the span itself is
    // unchanged.
    std::size_t fingerprint = 0;
    for (const auto& m : fields_.Measures) {
        const auto address = reinterpret_cast<std::uintptr_t>(m.Beats.data());
        fingerprint = (fingerprint ^ address ^ m.Beats.size()) * 1099511628211u;
    }
    return {fields_.Measures.data(),
            fields_.Measures.size(),
            fingerprint,
            fields_.Tuning,
            fields_.DarkMode,
            fields_.Percussion,
            fields_.ShowRhythm,
            std::max(width, kMinDrawWidth)};
}

TabStaffRenderer::Highlights TabStaffRenderer::currentHighlights() const
{
    return {fields_.ActiveMeasure,      fields_.ActiveBeat,          fields_.SelectedMeasure,
            fields_.SelectedBeat,       fields_.PassageFirstMeasure, fields_.PassageFirstBeat,
            fields_.PassageLastMeasure, fields_.PassageLastBeat,     fields_.LoopOn};
}

std::size_t TabStaffRenderer::segmentOfPiece(int piece) const
{
    // Each system contributes its header segment before its pieces.
    const int system = layout_->pieces()[static_cast<std::size_t>(piece)].system;
    // With two pieces in system 0 and one in system 1, segments run header 0, piece 0, piece 1,
    // header 1, piece 2, so piece 2 lands at 2 + 1 + 1 = 4. This holds only while pieces are
    // numbered system after system.
    return static_cast<std::size_t>(piece + system + 1);
}

void TabStaffRenderer::rebuildAll(double width)
{
    inputs_ = currentInputs(width);
    highlights_ = currentHighlights();
    // built_ is set even for an empty staff, so a later Refresh with the same inputs returns no
    // areas instead of rebuilding.
    built_ = true;
    if (fields_.Measures.empty()) {
        segments_.clear();
        layout_.reset();
        return;
    }
    lines_ = linesOf(fields_);
    layout_ = std::make_unique<StaffLayout>(fields_.Measures, lines_, width, optionsOf(fields_));
    const StaffBuilder builder(fields_, lines_, *layout_);
    const StaffLayout& layout = *layout_;
    // The segments keep their storage from the last build: a staff of a whole track holds
    // megabytes of objects, and handing them back and faulting them in again on every
    // rebuild costs several times more than drawing them.
    segments_.resize(layout.pieces().size() + static_cast<std::size_t>(layout.numSystems()));
    std::size_t k = 0;
    // Hands out segments in index order, so the loop below must visit headers and pieces in the
    // same order that segmentOfPiece assumes.
    auto next = [&](int system) -> DrawList& {
        auto& seg = segments_[k++];
        seg.top = layout.systemTop(system) - kSegmentSlack;
        seg.bottom = layout.systemTop(system) + layout.systemHeight() + kSegmentSlack;
        seg.items.clear();
        return seg.items;
    };
    for (int s = 0; s < layout.numSystems(); ++s) {
        builder.addSystemHeader(s, next(s));
        const auto& sys = layout.systems()[static_cast<std::size_t>(s)];
        for (int id = sys.firstPiece; id < sys.endPiece; ++id) {
            DrawList& items = next(s);
            const int m = layout.pieces()[static_cast<std::size_t>(id)].measure;
            items.reserve(estimatedObjects(fields_.Measures[static_cast<std::size_t>(m)]));
            builder.addPiece(id, items);
        }
    }
}

void TabStaffRenderer::rebuildMeasure(int measure)
{
    if (measure < 0 || measure >= static_cast<int>(fields_.Measures.size()))
        return;
    // Reuses lines_ and layout_ from the last full build and redraws only this measure's piece
    // segments, never a system header.
    const StaffBuilder builder(fields_, lines_, *layout_);
    for (int id : layout_->piecesOf(measure)) {
        auto& seg = segments_[segmentOfPiece(id)];
        seg.items.clear();
        builder.addPiece(id, seg.items);
    }
}

std::vector<Bounds> TabStaffRenderer::Refresh(double width)
{
    if (!built_ || !(currentInputs(width) == inputs_)) {
        rebuildAll(width);
        // A full rebuild reports the whole staff as one area, from the top down to the total
        // height.
        return {Bounds{0, 0, std::max(width, kMinDrawWidth), MinSize().height}};
    }
    const Highlights now = currentHighlights();
    std::vector<int> changed;
    if (now.activeMeasure != highlights_.activeMeasure ||
        now.activeBeat != highlights_.activeBeat) {
        // Both the old and the new measure are redone so that the previous highlight is erased; a
        // -1 meaning none is dropped in the loop below.
        changed.push_back(highlights_.activeMeasure);
        changed.push_back(now.activeMeasure);
    }
    if (now.selectedMeasure != highlights_.selectedMeasure ||
        now.selectedBeat != highlights_.selectedBeat) {
        changed.push_back(highlights_.selectedMeasure);
        changed.push_back(now.selectedMeasure);
    }
    if (now.passageFirstMeasure != highlights_.passageFirstMeasure ||
        now.passageFirstBeat != highlights_.passageFirstBeat ||
        now.passageLastMeasure != highlights_.passageLastMeasure ||
        now.passageLastBeat != highlights_.passageLastBeat || now.loopOn != highlights_.loopOn) {
        // Every measure of the old and of the new passage: its band may run across them all.
        const int count = static_cast<int>(fields_.Measures.size());
        for (const auto& h : {highlights_, now}) {
            if (h.passageFirstMeasure < 0)
                continue;
            // The passage ends are clamped to the measures of this staff before their indices join
            // the list.
            const int last = std::min(h.passageLastMeasure, count - 1);
            for (int m = std::max(h.passageFirstMeasure, 0); m <= last; ++m)
                changed.push_back(m);
        }
    }
    highlights_ = now;
    std::sort(changed.begin(), changed.end());
    // Sorting and removing duplicates means each measure is rebuilt once, even when several
    // highlights touch it.
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());

    std::vector<Bounds> dirty;
    if (!layout_)
        return dirty;
    for (int m : changed) {
        if (m < 0 || m >= static_cast<int>(fields_.Measures.size()))
            continue;
        rebuildMeasure(m);
        // Only the highlight cells, the passage band and the start marker can differ: they
        // stay inside the piece, from the marker above the first line to just below the last.
        for (int id : layout_->piecesOf(m)) {
            const MeasurePiece& p = layout_->pieces()[static_cast<std::size_t>(id)];
            const double v = layout_->firstLine(p.system);
            dirty.push_back(Bounds{p.x0 - 2, v - 17, p.x1 + 2, v + layout_->linesSpan() + 11});
        }
    }
    return dirty;
}

} // namespace corvanta::view
