#include "view/draw_painter.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <utility>

namespace corvanta::view {

namespace {

QColor toQColor(Color c)
{
    return QColor(c.r, c.g, c.b, c.a);
}

// Fonts for one paint pass, made once per style.
class FontCache
{
public:
    struct Entry
    {
        QFont font;
        double ascent;
    };

    const Entry& get(const TextItem& t)
    {
        const auto key = std::make_tuple(t.size, t.bold, t.monospace);
        auto it = fonts_.find(key);
        if (it != fonts_.end())
            return it->second;
        QFont font = t.monospace ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                                 : QGuiApplication::font();
        font.setPixelSize(std::max(1, static_cast<int>(t.size + 0.5)));
        font.setBold(t.bold);
        const double ascent = QFontMetricsF(font).ascent();
        return fonts_.emplace(key, Entry{font, ascent}).first->second;
    }

private:
    std::map<std::tuple<double, bool, bool>, Entry> fonts_;
};

// Music fonts for one paint pass, by family and whole pixel size.
class GlyphFontCache
{
public:
    const QFont& get(const std::string& family, int pixels)
    {
        const auto key = std::make_pair(family, pixels);
        auto it = fonts_.find(key);
        if (it != fonts_.end())
            return it->second;
        QFont font(QString::fromStdString(family));
        font.setPixelSize(pixels);
        // Glyph outlines are placed by their metrics to a fraction of a pixel; hinting would
        // move them to whole pixels, off their stems and lines.
        font.setHintingPreference(QFont::PreferNoHinting);
        return fonts_.emplace(key, font).first->second;
    }

private:
    std::map<std::pair<std::string, int>, QFont> fonts_;
};

class ItemPainter
{
public:
    explicit ItemPainter(QPainter& p) : p_(p) {}

    void operator()(const TextItem& t)
    {
        const auto& entry = fonts_.get(t);
        p_.setFont(entry.font);
        p_.setPen(toQColor(t.color));
        if (t.centred()) {
            // Like a canvas text centred in its box: it may spill over the box, never cut.
            p_.drawText(QRectF(t.x, t.y, t.boxWidth, t.boxHeight),
                        Qt::AlignCenter | Qt::TextDontClip, QString::fromUtf8(t.text));
            return;
        }
        // Positions are top-left corners; QPainter wants the baseline.
        p_.drawText(QPointF(t.x, t.y + entry.ascent), QString::fromUtf8(t.text));
    }
    void operator()(const LineItem& l)
    {
        QPen pen(toQColor(l.color));
        pen.setWidthF(l.width);
        pen.setCapStyle(Qt::FlatCap);
        p_.setPen(pen);
        // Antialiasing would smear straight lines at whole coordinates over two pixel rows.
        const bool straight = l.x1 == l.x2 || l.y1 == l.y2;
        p_.setRenderHint(QPainter::Antialiasing, !straight);
        p_.drawLine(QPointF(l.x1, l.y1), QPointF(l.x2, l.y2));
        p_.setRenderHint(QPainter::Antialiasing, true);
    }
    void operator()(const RectItem& r)
    {
        p_.fillRect(QRectF(r.x, r.y, r.w, r.h), toQColor(r.fill));
    }
    void operator()(const CircleItem& c)
    {
        p_.setPen(Qt::NoPen);
        p_.setBrush(toQColor(c.fill));
        p_.drawEllipse(QRectF(c.x, c.y, c.w, c.h));
        p_.setBrush(Qt::NoBrush);
    }
    void operator()(const GlyphItem& g)
    {
        // Fonts come in whole pixel sizes; a fractional em is drawn at the next size up,
        // scaled down about the glyph's origin.
        const int pixels = std::max(1, static_cast<int>(std::ceil(g.size - 1e-6)));
        p_.setFont(glyphFonts_.get(g.family, pixels));
        p_.setPen(toQColor(g.color));
        char32_t code = g.glyph;
        const QString text = QString::fromUcs4(&code, 1);
        if (static_cast<double>(pixels) == g.size) {
            p_.drawText(QPointF(g.x, g.y), text);
            return;
        }
        p_.save();
        p_.translate(g.x, g.y);
        const double k = g.size / pixels;
        p_.scale(k, k);
        p_.drawText(QPointF(0, 0), text);
        p_.restore();
    }
    void operator()(const PolygonItem& poly)
    {
        QPolygonF shape;
        shape.reserve(static_cast<qsizetype>(poly.points.size()));
        for (const Point& pt : poly.points)
            shape << QPointF(pt.x, pt.y);
        p_.setPen(Qt::NoPen);
        p_.setBrush(toQColor(poly.fill));
        p_.drawPolygon(shape);
        p_.setBrush(Qt::NoBrush);
    }

private:
    QPainter& p_;
    FontCache fonts_;
    GlyphFontCache glyphFonts_;
};

void paintItems(ItemPainter& painter, std::span<const DrawItem> items, const Bounds& exposed)
{
    for (const auto& item : items) {
        if (boundsOf(item).intersects(exposed))
            std::visit(painter, item);
    }
}

} // namespace

void paintDrawList(QPainter& painter, std::span<const DrawItem> items, const Bounds& exposed)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    ItemPainter ip(painter);
    paintItems(ip, items, exposed);
    painter.restore();
}

void paintSegments(QPainter& painter, const std::vector<DrawSegment>& segments,
                   const Bounds& exposed)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    ItemPainter ip(painter);
    for (const auto& seg : segments) {
        if (seg.bottom < exposed.top || seg.top > exposed.bottom)
            continue;
        paintItems(ip, seg.items, exposed);
    }
    painter.restore();
}

} // namespace corvanta::view
