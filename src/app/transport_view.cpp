/*
 * Implements TabViewer's transport and tempo actions and the view callbacks that the transport and
 * tempo control make. The toolbar buttons mirror a ToolbarLook, and the start and playing beats
 * are placed on every staff widget through placeMark, relative to each staff's own measures. Only
 * staves whose mark moved are repainted. The first staff that holds the playing beat is scrolled
 * into view: as a whole page in multipage mode, or as its system in single-page mode.
 */
#include "app/tab_viewer.h"

#include "playback/staff_mark.h"
#include "view/staff_geometry.h"
#include "view/tab_staff.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

namespace corvanta::app {

namespace {

// Here "mediaReplay" maps to the reload arrows, and every other name shows the stop icon.
QIcon standardIcon(const QWidget* w, std::string_view name)
{
    if (name == "mediaReplay")
        return w->style()->standardIcon(QStyle::SP_BrowserReload);
    return w->style()->standardIcon(QStyle::SP_MediaStop);
}

// Moves one of a staff's two marks; true when it changed.
bool moveMark(int& measure, int& beat, const view::TabStaff& staff, playback::Position target)
{
    // placeMark works on a Position, so the staff's int fields are copied in and narrowed back
    // afterwards.
    playback::Position mark{measure, beat};
    // The staff's measure offset and measure count are passed, so the target is placed against
    // this staff's own range of measures.
    const bool changed = playback::placeMark(
        mark, staff.MeasureOffset, static_cast<std::int64_t>(staff.Measures.size()), target);
    measure = static_cast<int>(mark.measure);
    beat = static_cast<int>(mark.beat);
    return changed;
}

} // namespace

void TabViewer::play()
{
    transport_.Play(currentSong_);
}

void TabViewer::continuePlayback()
{
    transport_.Continue(currentSong_);
}

void TabViewer::stopPressed()
{
    transport_.StopPressed();
}

void TabViewer::togglePlayback()
{
    transport_.SpacePressed(currentSong_);
}

void TabViewer::setStartPosition(std::int64_t measure, std::int64_t beat)
{
    transport_.SetStartPosition(measure, beat);
}

void TabViewer::adjustTempo(std::int64_t step)
{
    tempo_.Adjust(step, currentSong_.get(), currentFileURI_);
}

void TabViewer::applyTempoFromEntry(const std::string& text)
{
    tempo_.ApplyFromEntry(text, currentSong_.get(), currentFileURI_);
}

void TabViewer::resetTempo()
{
    tempo_.Reset(currentSong_.get(), currentFileURI_);
}

void TabViewer::ShowToolbar(const playback::ToolbarLook& look)
{
    playBtn_->setVisible(look.playShown);
    playBtn_->setEnabled(look.playEnabled);
    continueBtn_->setVisible(look.continueShown);
    continueBtn_->setEnabled(look.continueShown);
    stopBtn_->setEnabled(look.stopEnabled);
    stopBtn_->setText(
        QString::fromUtf8(look.stopText.data(), static_cast<qsizetype>(look.stopText.size())));
    stopBtn_->setIcon(standardIcon(stopBtn_, look.stopIcon));
}

void TabViewer::MarkStartBeat(playback::Position songPosition)
{
    for (view::TabStaff* staff : staffWidgets_) {
        if (moveMark(staff->SelectedMeasure, staff->SelectedBeat, *staff, songPosition))
            staff->Refresh();
    }
}

void TabViewer::ShowPlayingBeat(playback::Position songPosition)
{
    view::TabStaff* followed = nullptr;
    for (view::TabStaff* staff : staffWidgets_) {
        if (moveMark(staff->ActiveMeasure, staff->ActiveBeat, *staff, songPosition))
            staff->Refresh();
        // A non-negative ActiveMeasure marks a staff holding the playing beat; the first such
        // staff in staffWidgets_ order is followed.
        if (!followed && staff->ActiveMeasure >= 0)
            followed = staff;
    }
    if (followed)
        scrollToStaffBeat(followed, followed->ActiveMeasure, followed->ActiveBeat);
}

void TabViewer::scrollToStaffBeat(view::TabStaff* staff, int measure, int beat)
{
    if (!pageScroll_ || !pageScroll_->widget())
        return;
    if (viewMode_ == kViewMultipage) {
        // The page the beat is on comes into view whole, its left edge first.
        const QWidget* page = staff->parentWidget();
        QScrollBar* bar = pageScroll_->horizontalScrollBar();
        const int shownFrom = bar->value();
        const int shownTo = shownFrom + pageScroll_->viewport()->width();
        // Scrolls only when part of the page is outside the viewport: with the bar at 0 and a
        // viewport 900 wide, a page at x 1000 moves the bar to 1000.
        if (page && (page->x() < shownFrom || page->x() + page->width() > shownTo))
            bar->setValue(page->x());
        return;
    }
    const view::StaffGeometry geo(staff->Tuning.size(), staff->Measures.size());
    const int system = geo.systemOf(measure);
    const double width = staff->width();
    const double measureW = geo.measureWidth(width, system);
    const auto beats = staff->Measures[static_cast<std::size_t>(measure)].Beats.size();
    // A measure with no beats uses its whole width as one cell. Four beats in a measure 200 wide
    // give cells of 50, so beat 2 starts 100 in.
    const double cell = beats > 0 ? measureW / static_cast<double>(beats) : measureW;
    const double x = geo.measureLeft(width, measure) + beat * cell;
    // Mapped into the scroll area's content widget, the coordinate system that ensureVisible uses.
    const QPoint top =
        staff->mapTo(pageScroll_->widget(),
                     QPoint(static_cast<int>(x), static_cast<int>(geo.systemTop(system))));
    // The whole system of the beat, so that the reader sees the bar it is in.
    const int half = static_cast<int>(geo.systemHeight()) / 2;
    // The system's midpoint, with half its height as the vertical margin, spans the full system
    // height; no horizontal margin is asked for.
    pageScroll_->ensureVisible(top.x(), top.y() + half, 0, half);
}

void TabViewer::ShowTempoText(const std::string& text)
{
    tempoEntry_->setText(QString::fromStdString(text));
}

void TabViewer::SetTempoControlsEnabled(bool enabled)
{
    for (QWidget* w :
         std::initializer_list<QWidget*>{tempoDownBtn_, tempoEntry_, tempoUpBtn_, tempoResetBtn_})
        w->setEnabled(enabled);
}

} // namespace corvanta::app
