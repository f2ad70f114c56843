/*
 * Shows a neck diagram by keeping a configuration and the draw list built from it. Construction,
 * SetConfig, resizes and palette or style changes all call rebuild, and paintEvent only paints the
 * stored list. The starting fret is normalised on the way in, so config() holds the fret actually
 * drawn.
 */
#include "view/neck_diagram_widget.h"

#include "view/draw_painter.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QThread>

#include <cmath>

namespace corvanta::view {

namespace {

Color toColor(const QColor& c)
{
    return Color{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                 static_cast<std::uint8_t>(c.blue()), static_cast<std::uint8_t>(c.alpha())};
}

plugin::NeckDiagramConfig withShownStartingFret(plugin::NeckDiagramConfig config)
{
    config.StartingFret = plugin::shownStartingFret(config.StartingFret);
    return config;
}

} // namespace

NeckDiagramWidget::NeckDiagramWidget(plugin::NeckDiagramConfig config, QWidget* parent)
    : QWidget(parent), config_(withShownStartingFret(std::move(config)))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Built at once, so that the objects exist before the first layout.
    rebuild();
}

void NeckDiagramWidget::SetConfig(plugin::NeckDiagramConfig config)
{
    Q_ASSERT(QThread::currentThread() == thread());
    config_ = withShownStartingFret(std::move(config));
    rebuild();
    // rebuild alone only replaces the objects; update schedules the repaint that shows them.
    update();
}

NeckDiagramTheme NeckDiagramWidget::theme() const
{
    return NeckDiagramTheme{toColor(palette().color(QPalette::WindowText)),
                            toColor(palette().color(QPalette::Highlight))};
}

QSize NeckDiagramWidget::sizeHint() const
{
    return minimumSizeHint();
}

QSize NeckDiagramWidget::minimumSizeHint() const
{
    return QSize(static_cast<int>(std::ceil(kNeckMinWidth)),
                 static_cast<int>(std::ceil(kNeckMinHeight)));
}

void NeckDiagramWidget::rebuild()
{
    // A widget that was never shown or laid out still reports Qt's default geometry, not a
    // size it will be drawn at.
    const bool laidOut = testAttribute(Qt::WA_Resized) || testAttribute(Qt::WA_WState_Visible);
    // Zero stands for a widget not laid out yet; NeckGeometry::forSize then keeps its 200 by 175
    // defaults.
    const double w = laidOut ? width() : 0;
    const double h = laidOut ? height() : 0;
    objects_ = buildNeckDiagram(config_, w, h, theme());
}

void NeckDiagramWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect r = event->rect();
    // QRect's right() and bottom() are the last pixel inside, so one is added to get the far
    // edges: a rect at x 0 with width 10 has right() 9 and gives 10.
    paintDrawList(painter, objects_,
                  Bounds{static_cast<double>(r.left()), static_cast<double>(r.top()),
                         static_cast<double>(r.right() + 1), static_cast<double>(r.bottom() + 1)});
}

void NeckDiagramWidget::resizeEvent(QResizeEvent* event)
{
    // Rebuilt before the base handler, so the objects already fit the new size when the widget
    // repaints.
    rebuild();
    QWidget::resizeEvent(event);
}

void NeckDiagramWidget::changeEvent(QEvent* event)
{
    // A theme switch changes the foreground and primary colours.
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
    case QEvent::StyleChange:
        // rebuild rereads the palette through theme(), and update repaints with the new colours.
        rebuild();
        update();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

} // namespace corvanta::view
