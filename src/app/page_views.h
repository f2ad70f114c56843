#pragma once

#include "app/view_settings.h"
#include "shell/transport.h"
#include "song/song.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class QScrollArea;
class QWidget;

namespace corvanta::view {
class TabStaff;
}

namespace corvanta::app {

// Builds the page view of a song, single page or multipage as the view settings say, and keeps
// the staves it made so that the start mark and the playing beat can be shown on them.
class PageViews
{
public:
    // `startAt` is called with the measure and beat a staff was clicked on; `pageHeight` tells
    // the height a page of the multipage view gets in the window as it is now.
    PageViews(const ViewSettings& settings, std::function<void(int measure, int beat)> startAt,
              std::function<int()> pageHeight);
    PageViews(const PageViews&) = delete;
    PageViews& operator=(const PageViews&) = delete;

    // Puts something around each track's heading (the mute and solo toggles); by default the
    // heading stands alone. Taken up by the next build.
    using HeadingDecorator = std::function<QWidget*(std::size_t track, QWidget* heading)>;
    void setHeadingDecorator(HeadingDecorator decorate) { decorate_ = std::move(decorate); }

    // The view of `song` with the start mark at `start`. Forgets the staves of the last view.
    QWidget* build(const song::Song& song, shell::Position start);
    // Forgets the staves, before their widgets go.
    void clear();

    QWidget* buildSinglePageView(const song::Song& song, shell::Position start);
    QWidget* buildMultiPageView(const song::Song& song, shell::Position start);
    std::vector<QWidget*> buildHeaderWidgets(const song::Song& song);
    std::array<QWidget*, 2> buildTrackWidgets(std::size_t index, const song::Track& track,
                                              shell::Position start);
    view::TabStaff* makeTabStaff(std::span<const song::MeasureData> measures, std::int64_t offset,
                                 const std::vector<std::string>& tuning, shell::Position start);

    // Scrolls the view so that the beat (in the staff's own measures) is in sight: in the single
    // page view its whole system, in the multipage view its page.
    void scrollToStaffBeat(view::TabStaff* staff, int measure, int beat);

    const std::vector<view::TabStaff*>& staffWidgets() const { return staffWidgets_; }

private:
    QWidget* buildPage(const std::vector<QWidget*>& items);

    const ViewSettings& settings_;
    std::function<void(int, int)> startAt_;
    std::function<int()> pageHeight_;
    std::vector<view::TabStaff*> staffWidgets_;
    // The scroll area of the current view, to follow the playing beat.
    QScrollArea* pageScroll_ = nullptr;
    HeadingDecorator decorate_;
};

} // namespace corvanta::app
