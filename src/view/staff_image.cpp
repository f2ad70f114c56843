/*
 * Renders the whole tab staff offscreen: a renderer laid out at the chosen width sets the image
 * height, the image is filled with the palette background, and the renderer's segments are painted
 * over it.
 */
#include "view/staff_image.h"

#include "view/draw_painter.h"
#include "view/staff_palette.h"
#include "view/tab_staff_renderer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace corvanta::view {

QImage renderStaffImage(const TabStaffFields& fields, int width)
{
    TabStaffRenderer renderer(fields);
    // Widths below the minimum drawing width are raised to it, rounded up to whole pixels.
    const int w = std::max(width, static_cast<int>(std::ceil(kMinDrawWidth)));
    renderer.Layout(w);
    const int h = static_cast<int>(std::ceil(renderer.MinSize().height));

    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    const Color bg = staffPalette(fields.DarkMode).background;
    image.fill(QColor(bg.r, bg.g, bg.b, bg.a));
    QPainter painter(&image);
    paintSegments(painter, renderer.Segments(),
                  Bounds{0, 0, static_cast<double>(w), static_cast<double>(h)});
    return image;
}

} // namespace corvanta::view
