#pragma once

#include "view/staff_layout.h"
#include "view/tab_staff_fields.h"
#include "view/tab_staff_renderer.h"

#include <QWidget>

#include <span>
#include <string>
#include <vector>

namespace corvanta::view {

// The tablature staff of a run of measures of one track, laid out by content: systems as wide
// as the widget, one line per string (or per kit piece of a drum track). The fields (Measures,
// Tuning, DarkMode, MeasureOffset, the four highlight indices and OnBeatClicked) are public; after
// changing any of them call Refresh. A click on a beat calls OnBeatClicked with the measure's index
// in the track and the beat's index.
//
// UI thread only. The song that Measures points into must outlive the widget.
class TabStaff : public QWidget, public TabStaffFields
{
public:
    explicit TabStaff(QWidget* parent = nullptr);
    TabStaff(std::span<const song::MeasureData> measures, std::vector<std::string> tuning,
             bool darkMode, int measureOffset, BeatClickedFn onBeatClicked,
             QWidget* parent = nullptr);
    TabStaff(const TabStaff&) = delete;
    TabStaff& operator=(const TabStaff&) = delete;

    // Width 400; height of the systems at the current width, or 40 without measures.
    QSize MinSize() const;
    // Redraws from the current fields; only the measures whose highlight moved are redone
    // when nothing else changed.
    void Refresh();
    // The beat under a point in widget coordinates, with the measure as an index into Measures.
    BeatHit beatAt(double x, double y) const;
    // Handles a click at a point: reports the beat under it, if any, to OnBeatClicked.
    void Tapped(QPointF pos);

    const TabStaffRenderer& renderer() const { return renderer_; }

    // Where a beat is drawn: its cell from the top of its system to the bottom, in widget
    // coordinates; empty for a beat that is not shown.
    QRectF beatRect(int measure, int beat) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    TabStaffRenderer renderer_;
    QSize lastMinSize_;
};

} // namespace corvanta::view
