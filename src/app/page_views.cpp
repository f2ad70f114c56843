#include "app/tab_viewer.h"

#include "app/app_theme.h"
#include "app/centered_fixed_width.h"
#include "app/h_page_layout.h"
#include "app/page_plan.h"
#include "view/tab_staff.h"

#include <QLabel>
#include <QMenuBar>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStyle>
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

view::TabStaff* TabViewer::makeTabStaff(std::span<const song::MeasureData> measures,
                                        std::int64_t offset, const std::vector<std::string>& tuning)
{
    auto* staff =
        new view::TabStaff(measures, tuning, darkMode_, static_cast<int>(offset),
                           [this](int measure, int beat) { setStartPosition(measure, beat); });
    const playback::Position start = transport_.StartPosition();
    const auto count = static_cast<std::int64_t>(measures.size());
    if (start.measure >= 0 && start.measure >= offset && start.measure < offset + count) {
        staff->SelectedMeasure = static_cast<int>(start.measure - offset);
        staff->SelectedBeat = static_cast<int>(start.beat);
    }
    staffWidgets_.push_back(staff);
    return staff;
}

std::vector<QWidget*> TabViewer::buildHeaderWidgets()
{
    return {headingLabel(headerText(*currentSong_))};
}

std::array<QWidget*, 2> TabViewer::buildTrackWidgets(std::size_t index, const song::Track& track)
{
    QWidget* heading = headingLabel(trackHeadingText(index, track));
    QWidget* body = nullptr;
    if (!track.Measures.empty())
        body = makeTabStaff(track.Measures, 0, track.Tuning);
    else
        body = new QLabel(QStringLiteral("No tablature data available for this track"));
    return {heading, body};
}

QWidget* TabViewer::buildSinglePageView()
{
    auto* content = new QWidget();
    auto* box = new QVBoxLayout(content);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(kPadding);
    if (showHeader_) {
        for (QWidget* w : buildHeaderWidgets())
            box->addWidget(w);
    }
    for (std::size_t i = 0; i < currentSong_->Tracks.size(); ++i) {
        for (QWidget* w : buildTrackWidgets(i, currentSong_->Tracks[i]))
            box->addWidget(w);
    }
    box->addStretch(1);

    QScrollArea* scroll = transparentScroll();
    scroll->setWidget(content);
    QWidget* page = pageBackground(darkMode_);
    auto* padded = new QVBoxLayout(page);
    padded->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    padded->addWidget(scroll);

    auto* column = new QWidget();
    auto* centred = new CenteredFixedWidth(static_cast<int>(pageWidth_), column);
    centred->addWidget(page);
    pageScroll_ = scroll;
    return column;
}

QWidget* TabViewer::buildPage(const std::vector<QWidget*>& items)
{
    QWidget* page = pageBackground(darkMode_);
    auto* box = new QVBoxLayout(page);
    box->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    box->setSpacing(kPadding);
    for (QWidget* w : items)
        box->addWidget(w);
    box->addStretch(1);
    return page;
}

int TabViewer::pageHeight() const
{
    int h = window_->height();
    if (h < kMinLaidOutHeight)
        h = kAssumedWindowHeight;
    // The pages get what the menu bar, the toolbar and the page strip's scroll bar leave of the
    // window; splitting by the whole window height would cut the last row of staves off.
    h -= window_->menuBar()->sizeHint().height();
    h -= toolbar_->sizeHint().height();
    h -= window_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return h;
}

QWidget* TabViewer::buildMultiPageView()
{
    const int height = pageHeight();
    std::vector<QWidget*> pages;
    if (showHeader_)
        pages.push_back(buildPage(buildHeaderWidgets()));
    for (std::size_t i = 0; i < currentSong_->Tracks.size(); ++i) {
        const song::Track& track = currentSong_->Tracks[i];
        QWidget* heading = headingLabel(trackHeadingText(i, track));
        if (track.Measures.empty()) {
            pages.push_back(
                buildPage({heading, new QLabel(QStringLiteral("No tablature data available"))}));
            continue;
        }
        const std::span<const song::MeasureData> all(track.Measures);
        bool first = true;
        for (const PageRange& r : splitTrackIntoPages(all.size(), track.Tuning.size(), height)) {
            QWidget* staff = makeTabStaff(all.subspan(r.offset, r.count),
                                          static_cast<std::int64_t>(r.offset), track.Tuning);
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
    auto* row = new HPageLayout(static_cast<int>(pageWidth_), kPageGap, strip);
    for (QWidget* page : pages)
        row->addWidget(page);
    QScrollArea* scroll = transparentScroll();
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(strip);
    pageScroll_ = scroll;
    return scroll;
}

} // namespace corvanta::app
