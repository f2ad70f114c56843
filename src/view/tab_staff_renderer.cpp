#include "view/tab_staff_renderer.h"

#include "view/staff_builder.h"
#include "view/staff_geometry.h"

#include <algorithm>
#include <cstdint>

namespace corvanta::view {

namespace {

// Texts and marks may reach a little outside their system's nominal rows.
constexpr double kSegmentSlack = 12;

// Room for a measure's objects up front: growing many small lists costs more than building.
std::size_t estimatedObjects(const song::MeasureData& m)
{
    std::size_t notes = 0;
    for (const auto& b : m.Beats)
        notes += b.Notes.size();
    return 16 + 2 * m.Beats.size() + 4 * notes;
}

} // namespace

TabStaffRenderer::TabStaffRenderer(const TabStaffFields& fields) : fields_(fields) {}

void TabStaffRenderer::Layout(double width)
{
    rebuildAll(width);
}

StaffSize TabStaffRenderer::MinSize() const
{
    if (fields_.Measures.empty())
        return {kMinDrawWidth, kEmptyHeight};
    const StaffGeometry geo(fields_.Tuning.size(), fields_.Measures.size());
    return {kMinDrawWidth, geo.totalHeight()};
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
    std::size_t fingerprint = 0;
    for (const auto& m : fields_.Measures) {
        const auto address = reinterpret_cast<std::uintptr_t>(m.Beats.data());
        fingerprint = (fingerprint ^ address ^ m.Beats.size()) * 1099511628211u;
    }
    return {fields_.Measures.data(), fields_.Measures.size(), fingerprint,
            fields_.Tuning,          fields_.DarkMode,        width};
}

TabStaffRenderer::Highlights TabStaffRenderer::currentHighlights() const
{
    return {fields_.ActiveMeasure, fields_.ActiveBeat, fields_.SelectedMeasure,
            fields_.SelectedBeat};
}

std::size_t TabStaffRenderer::segmentOfMeasure(int measure) const
{
    // Each system contributes its header segment before its measures.
    return static_cast<std::size_t>(measure + measure / kMeasuresPerSystem + 1);
}

void TabStaffRenderer::rebuildAll(double width)
{
    inputs_ = currentInputs(width);
    highlights_ = currentHighlights();
    built_ = true;
    if (fields_.Measures.empty()) {
        segments_.clear();
        return;
    }
    const StaffBuilder builder(fields_, width);
    const auto& geo = builder.geometry();
    // The segments keep their storage from the last build: a staff of a whole track holds
    // megabytes of objects, and handing them back and faulting them in again on every
    // rebuild costs several times more than drawing them.
    segments_.resize(static_cast<std::size_t>(geo.numMeasures() + geo.numSystems()));
    std::size_t k = 0;
    auto next = [&](int system) -> DrawList& {
        auto& seg = segments_[k++];
        seg.top = geo.systemTop(system) - kSegmentSlack;
        seg.bottom = geo.systemTop(system) + geo.systemHeight() + kSegmentSlack;
        seg.items.clear();
        return seg.items;
    };
    for (int s = 0; s < geo.numSystems(); ++s) {
        builder.addSystemHeader(s, next(s));
        for (int j = 0; j < geo.measuresIn(s); ++j) {
            const int m = geo.firstMeasureOf(s) + j;
            DrawList& items = next(s);
            items.reserve(estimatedObjects(fields_.Measures[static_cast<std::size_t>(m)]));
            builder.addMeasure(m, items);
        }
    }
}

void TabStaffRenderer::rebuildMeasure(int measure, double width)
{
    if (measure < 0 || measure >= static_cast<int>(fields_.Measures.size()))
        return;
    auto& seg = segments_[segmentOfMeasure(measure)];
    seg.items.clear();
    StaffBuilder(fields_, width).addMeasure(measure, seg.items);
}

std::vector<Bounds> TabStaffRenderer::Refresh(double width)
{
    const double drawWidth = std::max(width, kMinDrawWidth);
    if (!built_ || !(currentInputs(width) == inputs_)) {
        rebuildAll(width);
        return {Bounds{0, 0, drawWidth, MinSize().height}};
    }
    const Highlights now = currentHighlights();
    std::vector<int> changed;
    if (now.activeMeasure != highlights_.activeMeasure ||
        now.activeBeat != highlights_.activeBeat) {
        changed.push_back(highlights_.activeMeasure);
        changed.push_back(now.activeMeasure);
    }
    if (now.selectedMeasure != highlights_.selectedMeasure ||
        now.selectedBeat != highlights_.selectedBeat) {
        changed.push_back(highlights_.selectedMeasure);
        changed.push_back(now.selectedMeasure);
    }
    highlights_ = now;
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());

    std::vector<Bounds> dirty;
    const StaffGeometry geo(fields_.Tuning.size(), fields_.Measures.size());
    for (int m : changed) {
        if (m < 0 || m >= static_cast<int>(fields_.Measures.size()))
            continue;
        rebuildMeasure(m, width);
        // Only the highlight cells and the start marker can differ: they stay inside the
        // measure, from the marker 8 above the first line to 2 below the last.
        const int system = geo.systemOf(m);
        const double x0 = geo.measureLeft(drawWidth, m);
        const double v = geo.firstLine(system);
        dirty.push_back(Bounds{x0 - 2, v - 10, x0 + geo.measureWidth(drawWidth, system) + 2,
                               v + geo.linesSpan() + 4});
    }
    return dirty;
}

} // namespace corvanta::view
