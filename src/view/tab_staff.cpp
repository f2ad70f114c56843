#include "view/tab_staff.h"

#include "view/draw_painter.h"
#include "view/staff_builder.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <optional>

namespace corvanta::view {

TabStaff::TabStaff(QWidget* parent) : QWidget(parent), renderer_(*this)
{
    // The height follows from the number of systems; the width from the page.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    lastMinSize_ = MinSize();
}

TabStaff::TabStaff(std::span<const song::MeasureData> measures, std::vector<std::string> tuning,
                   bool darkMode, int measureOffset, BeatClickedFn onBeatClicked, QWidget* parent)
    : TabStaff(parent)
{
    Measures = measures;
    Tuning = std::move(tuning);
    DarkMode = darkMode;
    MeasureOffset = measureOffset;
    OnBeatClicked = std::move(onBeatClicked);
    lastMinSize_ = MinSize();
}

QSize TabStaff::MinSize() const
{
    const double w = std::max<double>(width(), kMinDrawWidth);
    return QSize(static_cast<int>(kMinDrawWidth), heightForWidth(static_cast<int>(w)));
}

int TabStaff::heightForWidth(int w) const
{
    return static_cast<int>(std::ceil(renderer_.heightFor(std::max<double>(w, kMinDrawWidth))));
}

QRectF TabStaff::beatRect(int measure, int beat) const
{
    // Before the first paint the renderer has no layout yet; the one it will draw is this.
    std::optional<StaffLayout> fresh;
    const StaffLayout* layout = renderer_.layout();
    if (!layout) {
        fresh.emplace(Measures, linesOf(*this), width(), optionsOf(*this));
        layout = &*fresh;
    }
    if (measure < 0 || measure >= layout->numMeasures())
        return {};
    const auto& m = Measures[static_cast<std::size_t>(measure)];
    if (beat < 0 || static_cast<std::size_t>(beat) >= m.Beats.size())
        return {};
    const BeatPlace& b = layout->beat(measure, beat);
    const int system =
        layout->pieces()[static_cast<std::size_t>(layout->pieceOfBeat(measure, beat))].system;
    return QRectF(b.left, layout->systemTop(system), b.right - b.left, layout->systemHeight());
}

QSize TabStaff::sizeHint() const
{
    return MinSize();
}

QSize TabStaff::minimumSizeHint() const
{
    return MinSize();
}

void TabStaff::Refresh()
{
    // Playback threads must hand highlight moves to the UI thread first.
    Q_ASSERT(QThread::currentThread() == thread());
    const QSize min = MinSize();
    if (min != lastMinSize_) {
        lastMinSize_ = min;
        updateGeometry();
    }
    for (const Bounds& b : renderer_.Refresh(width())) {
        update(QRectF(QPointF(b.left, b.top), QPointF(b.right, b.bottom)).toAlignedRect());
    }
}

BeatHit TabStaff::beatAt(double x, double y) const
{
    // Measured against the layout the staff is drawn with, so that a click reports the beat
    // the user sees under the pointer.
    if (const StaffLayout* layout = renderer_.layout())
        return layout->beatAt(x, y);
    return StaffLayout(Measures, linesOf(*this), width(), optionsOf(*this)).beatAt(x, y);
}

void TabStaff::Tapped(QPointF pos)
{
    if (!OnBeatClicked)
        return;
    const BeatHit hit = beatAt(pos.x(), pos.y());
    if (hit.found)
        OnBeatClicked(hit.measure + MeasureOffset, hit.beat);
}

void TabStaff::paintEvent(QPaintEvent* event)
{
    if (renderer_.Segments().empty() && !Measures.empty())
        renderer_.Layout(width());
    QPainter painter(this);
    // Moves of the highlight leave small areas far apart; drawing each one alone keeps the
    // objects in between from being drawn only to be clipped away.
    for (const QRect& r : event->region()) {
        painter.save();
        painter.setClipRect(r);
        paintSegments(painter, renderer_.Segments(),
                      Bounds{static_cast<double>(r.left()), static_cast<double>(r.top()),
                             static_cast<double>(r.right() + 1),
                             static_cast<double>(r.bottom() + 1)});
        painter.restore();
    }
}

void TabStaff::resizeEvent(QResizeEvent* event)
{
    renderer_.Layout(event->size().width());
    QWidget::resizeEvent(event);
}

void TabStaff::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        Tapped(event->position());
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

} // namespace corvanta::view
