#include "view/draw_list.h"

#include <algorithm>

namespace corvanta::view {

namespace {

struct BoundsVisitor
{
    Bounds operator()(const TextItem& t) const
    {
        // Generous: a glyph is at most about one em wide, and the font may draw a little
        // above and below the nominal size.
        const double width = t.size * static_cast<double>(t.text.size());
        const double height = t.size * 1.5;
        if (t.centred()) {
            // A text wider or taller than its box spills out evenly on both sides.
            const double cx = t.x + t.boxWidth / 2;
            const double cy = t.y + t.boxHeight / 2;
            const double halfW = std::max(width, t.boxWidth) / 2;
            const double halfH = std::max(height, t.boxHeight) / 2;
            return {cx - halfW - 2, cy - halfH - 2, cx + halfW + 2, cy + halfH + 2};
        }
        return {t.x - 2, t.y - 2, t.x + width + 2, t.y + height + 2};
    }
    Bounds operator()(const LineItem& l) const
    {
        const double pad = l.width / 2 + 1;
        return {std::min(l.x1, l.x2) - pad, std::min(l.y1, l.y2) - pad, std::max(l.x1, l.x2) + pad,
                std::max(l.y1, l.y2) + pad};
    }
    Bounds operator()(const RectItem& r) const { return {r.x, r.y, r.x + r.w, r.y + r.h}; }
    Bounds operator()(const CircleItem& c) const { return {c.x, c.y, c.x + c.w, c.y + c.h}; }
    // A pixel round the glyph's box for antialiasing.
    Bounds operator()(const GlyphItem& g) const
    {
        return {g.box.left - 1, g.box.top - 1, g.box.right + 1, g.box.bottom + 1};
    }
    Bounds operator()(const PolygonItem& p) const
    {
        if (p.points.empty())
            return {};
        Bounds b{p.points[0].x, p.points[0].y, p.points[0].x, p.points[0].y};
        for (const Point& pt : p.points) {
            b.left = std::min(b.left, pt.x);
            b.top = std::min(b.top, pt.y);
            b.right = std::max(b.right, pt.x);
            b.bottom = std::max(b.bottom, pt.y);
        }
        return {b.left - 1, b.top - 1, b.right + 1, b.bottom + 1};
    }
};

} // namespace

std::size_t charCount(std::string_view text)
{
    std::size_t n = 0;
    for (const char c : text) {
        // Continuation bytes of a multi-byte sequence start with the bits 10.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    }
    return n;
}

double estimatedTextWidth(std::string_view text, double size, bool bold, bool monospace)
{
    const double em = monospace ? 0.62 : (bold ? 0.72 : 0.66);
    return static_cast<double>(charCount(text)) * size * em;
}

Bounds textBox(const TextItem& t)
{
    const double w = estimatedTextWidth(t.text, t.size, t.bold, t.monospace);
    const double h = 1.2 * t.size;
    if (t.centred()) {
        const double cx = t.x + t.boxWidth / 2;
        const double cy = t.y + t.boxHeight / 2;
        return {cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
    }
    return {t.x, t.y, t.x + w, t.y + h};
}

Bounds boundsOf(const DrawItem& item)
{
    return std::visit(BoundsVisitor{}, item);
}

} // namespace corvanta::view
