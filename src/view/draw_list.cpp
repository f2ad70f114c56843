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
};

} // namespace

Bounds boundsOf(const DrawItem& item)
{
    return std::visit(BoundsVisitor{}, item);
}

} // namespace corvanta::view
