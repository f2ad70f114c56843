#include "view/tab_staff_renderer.h"

#include "view/staff_builder.h"
#include "view/staff_geometry.h"

#include <algorithm>

namespace corvanta::view {

namespace {

// Texts and marks may reach a little outside their system's nominal rows.
constexpr double kSegmentSlack = 12;

} // namespace

TabStaffRenderer::TabStaffRenderer(const TabStaffFields& fields) : fields_(fields) {}

void TabStaffRenderer::Layout(double width) { rebuildAll(width); }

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
    return {fields_.Measures.data(), fields_.Measures.size(), fields_.Tuning, fields_.DarkMode,
            width};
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
    segments_.clear();
    inputs_ = currentInputs(width);
    highlights_ = currentHighlights();
    built_ = true;
    if (fields_.Measures.empty())
        return;
    const StaffBuilder builder(fields_, width);
    const auto& geo = builder.geometry();
    for (int s = 0; s < geo.numSystems(); ++s) {
        const double top = geo.systemTop(s) - kSegmentSlack;
        const double bottom = geo.systemTop(s) + geo.systemHeight() + kSegmentSlack;
        DrawSegment header{top, bottom, {}};
        builder.addSystemHeader(s, header.items);
        segments_.push_back(std::move(header));
        for (int j = 0; j < geo.measuresIn(s); ++j) {
            DrawSegment seg{top, bottom, {}};
            builder.addMeasure(geo.firstMeasureOf(s) + j, seg.items);
            segments_.push_back(std::move(seg));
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
    if (now.activeMeasure != highlights_.activeMeasure || now.activeBeat != highlights_.activeBeat) {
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
    for (int m : changed) {
        if (m < 0 || m >= static_cast<int>(fields_.Measures.size()))
            continue;
        rebuildMeasure(m, width);
        const auto& seg = segments_[segmentOfMeasure(m)];
        dirty.push_back(Bounds{0, seg.top, drawWidth, seg.bottom});
    }
    return dirty;
}

} // namespace corvanta::view
