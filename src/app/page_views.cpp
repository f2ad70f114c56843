#include "app/page_views.h"

#include "app/app_theme.h"
#include "app/centered_fixed_width.h"
#include "app/h_page_layout.h"
#include "app/page_plan.h"
#include "view/staff_geometry.h"
#include "view/tab_staff.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace corvanta::app {

namespace {

constexpr int kPadding = 8;
constexpr int kPageGap = 16;

// The heading style: centred, unwrapped, at a caption size a little below the body text.
QLabel* headingLabel(const std::string& text)
{
    auto* label = new QLabel(QString::fromStdString(text));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(false);
    QFont f = label->font();
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * 0.85);
    label->setFont(f);
    return label;
}

// A widget painted in the page colour; everything else shows through to what lies beneath.
QWidget* pageBackground(bool dark)
{
    auto* w = new QWidget();
    QPalette p;
    p.setColor(QPalette::Window, pageColor(dark));
    w->setPalette(p);
    w->setAutoFillBackground(true);
    return w;
}

QScrollArea* transparentScroll()
{
    auto* scroll = new QScrollArea();
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

} // namespace

PageViews::PageViews(const ViewSettings& settings, std::function<void(int, int)> startAt,
                     std::function<int()> pageHeight)
    : settings_(settings), startAt_(std::move(startAt)), pageHeight_(std::move(pageHeight))
{
}

void PageViews::clear()
{
    staffWidgets_.clear();
    pageScroll_ = nullptr;
}

QWidget* PageViews::build(const song::Song& song, shell::Position start)
{
    clear();
    return settings_.multipage() ? buildMultiPageView(song, start)
                                 : buildSinglePageView(song, start);
}

view::TabStaff* PageViews::makeTabStaff(std::span<const song::MeasureData> measures,
                                        std::int64_t offset, const std::vector<std::string>& tuning,
                                        shell::Position start)
{
    auto* staff = new view::TabStaff(measures, tuning, settings_.darkMode(),
                                     static_cast<int>(offset), startAt_);
    const auto count = static_cast<std::int64_t>(measures.size());
    if (start.measure >= 0 && start.measure >= offset && start.measure < offset + count) {
        staff->SelectedMeasure = static_cast<int>(start.measure - offset);
        staff->SelectedBeat = static_cast<int>(start.beat);
    }
    staffWidgets_.push_back(staff);
    return staff;
}

std::vector<QWidget*> PageViews::buildHeaderWidgets(const song::Song& song)
{
    return {headingLabel(headerText(song))};
}

std::array<QWidget*, 2> PageViews::buildTrackWidgets(std::size_t index, const song::Track& track,
                                                     shell::Position start)
{
    QWidget* heading = headingLabel(trackHeadingText(index, track));
    if (decorate_)
        heading = decorate_(index, heading);
    QWidget* body = nullptr;
    if (!track.Measures.empty())
        body = makeTabStaff(track.Measures, 0, track.Tuning, start);
    else
        body = new QLabel(QStringLiteral("No tablature data available for this track"));
    return {heading, body};
}

QWidget* PageViews::buildSinglePageView(const song::Song& song, shell::Position start)
{
    auto* content = new QWidget();
    auto* box = new QVBoxLayout(content);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(kPadding);
    if (settings_.showHeader()) {
        for (QWidget* w : buildHeaderWidgets(song))
            box->addWidget(w);
    }
    for (std::size_t i = 0; i < song.Tracks.size(); ++i) {
        for (QWidget* w : buildTrackWidgets(i, song.Tracks[i], start))
            box->addWidget(w);
    }
    box->addStretch(1);

    QScrollArea* scroll = transparentScroll();
    scroll->setWidget(content);
    QWidget* page = pageBackground(settings_.darkMode());
    auto* padded = new QVBoxLayout(page);
    padded->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    padded->addWidget(scroll);

    auto* column = new QWidget();
    auto* centred = new CenteredFixedWidth(static_cast<int>(settings_.pageWidth()), column);
    centred->addWidget(page);
    pageScroll_ = scroll;
    return column;
}

QWidget* PageViews::buildPage(const std::vector<QWidget*>& items)
{
    QWidget* page = pageBackground(settings_.darkMode());
    auto* box = new QVBoxLayout(page);
    box->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    box->setSpacing(kPadding);
    for (QWidget* w : items)
        box->addWidget(w);
    box->addStretch(1);
    return page;
}

QWidget* PageViews::buildMultiPageView(const song::Song& song, shell::Position start)
{
    const int height = pageHeight_();
    std::vector<QWidget*> pages;
    if (settings_.showHeader())
        pages.push_back(buildPage(buildHeaderWidgets(song)));
    for (std::size_t i = 0; i < song.Tracks.size(); ++i) {
        const song::Track& track = song.Tracks[i];
        QWidget* heading = headingLabel(trackHeadingText(i, track));
        if (decorate_)
            heading = decorate_(i, heading);
        if (track.Measures.empty()) {
            pages.push_back(
                buildPage({heading, new QLabel(QStringLiteral("No tablature data available"))}));
            continue;
        }
        const std::span<const song::MeasureData> all(track.Measures);
        bool first = true;
        for (const PageRange& r : splitTrackIntoPages(all.size(), track.Tuning.size(), height)) {
            QWidget* staff = makeTabStaff(all.subspan(r.offset, r.count),
                                          static_cast<std::int64_t>(r.offset), track.Tuning, start);
            pages.push_back(first ? buildPage({heading, staff}) : buildPage({staff}));
            first = false;
        }
    }
    if (pages.empty()) {
        auto* empty = new QWidget();
        new QStackedLayout(empty);
        return empty;
    }
    auto* strip = new QWidget();
    auto* row = new HPageLayout(static_cast<int>(settings_.pageWidth()), kPageGap, strip);
    for (QWidget* page : pages)
        row->addWidget(page);
    QScrollArea* scroll = transparentScroll();
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(strip);
    pageScroll_ = scroll;
    return scroll;
}

void PageViews::scrollToStaffBeat(view::TabStaff* staff, int measure, int beat)
{
    if (!pageScroll_ || !pageScroll_->widget())
        return;
    if (settings_.multipage()) {
        // The page the beat is on comes into view whole, its left edge first.
        const QWidget* page = staff->parentWidget();
        QScrollBar* bar = pageScroll_->horizontalScrollBar();
        const int shownFrom = bar->value();
        const int shownTo = shownFrom + pageScroll_->viewport()->width();
        if (page && (page->x() < shownFrom || page->x() + page->width() > shownTo))
            bar->setValue(page->x());
        return;
    }
    const view::StaffGeometry geo(staff->Tuning.size(), staff->Measures.size());
    const int system = geo.systemOf(measure);
    const double width = staff->width();
    const double measureW = geo.measureWidth(width, system);
    const auto beats = staff->Measures[static_cast<std::size_t>(measure)].Beats.size();
    const double cell = beats > 0 ? measureW / static_cast<double>(beats) : measureW;
    const double x = geo.measureLeft(width, measure) + beat * cell;
    const QPoint top =
        staff->mapTo(pageScroll_->widget(),
                     QPoint(static_cast<int>(x), static_cast<int>(geo.systemTop(system))));
    // The whole system of the beat, so that the reader sees the bar it is in.
    const int half = static_cast<int>(geo.systemHeight()) / 2;
    pageScroll_->ensureVisible(top.x(), top.y() + half, 0, half);
}

} // namespace corvanta::app
