#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvanta::view {

// 8-bit red, green, blue and alpha, alpha not premultiplied.
struct Color
{
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;

    bool operator==(const Color&) const = default;
};

// A text placed by its top-left corner. Texts are never measured: boxes around them are sized
// from their UTF-8 byte length by whoever places them. With a positive boxWidth and boxHeight,
// (x, y) is instead the top-left corner of that box and the painter centres the text in it.
struct TextItem
{
    std::string text;
    double x = 0;
    double y = 0;
    Color color;
    double size = 12;
    bool bold = false;
    bool monospace = false;
    double boxWidth = 0;
    double boxHeight = 0;

    bool centred() const { return boxWidth > 0 && boxHeight > 0; }

    bool operator==(const TextItem&) const = default;
};

struct LineItem
{
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    Color color;
    double width = 1;

    bool operator==(const LineItem&) const = default;
};

// A filled rectangle, by its top-left corner and size.
struct RectItem
{
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    Color fill;

    bool operator==(const RectItem&) const = default;
};

// A filled circle (or ellipse), by the top-left corner and size of its bounding box.
struct CircleItem
{
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    Color fill;

    bool operator==(const CircleItem&) const = default;
};

// The axis-aligned box an object may paint into, used to skip objects outside an exposed area.
// Text extents are estimated (never measured), with room for wide glyphs.
struct Bounds
{
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    bool intersects(const Bounds& o) const
    {
        return left <= o.right && o.left <= right && top <= o.bottom && o.top <= bottom;
    }

    bool operator==(const Bounds&) const = default;
};

// A point of a polygon.
struct Point
{
    double x = 0;
    double y = 0;

    bool operator==(const Point&) const = default;
};

// One glyph of a music font, placed by its origin (the point the font's metrics are measured
// from, on its baseline). `size` is the font's em in pixels. `box` is the glyph's ink as the
// font's metadata gives it: glyphs are never measured at drawing time, and the box keeps them
// apart and tells the painter when one can be skipped.
struct GlyphItem
{
    char32_t glyph = 0;
    double x = 0;
    double y = 0;
    double size = 32;
    std::string family;
    Color color;
    Bounds box;

    bool operator==(const GlyphItem&) const = default;
};

// A filled polygon (beams, ties), its corners in order.
struct PolygonItem
{
    std::vector<Point> points;
    Color fill;

    bool operator==(const PolygonItem&) const = default;
};

// One drawing object. Later objects are drawn over earlier ones.
using DrawItem = std::variant<TextItem, LineItem, RectItem, CircleItem, GlyphItem, PolygonItem>;
using DrawList = std::vector<DrawItem>;

Bounds boundsOf(const DrawItem& item);

// Number of characters (code points) of a UTF-8 text.
std::size_t charCount(std::string_view text);

// Estimated advance width of a text in the given style. Layout reserves room with this
// estimate, so it leans wide: a monospace glyph is 0.62 em, a proportional one 0.66 em
// (0.72 bold).
double estimatedTextWidth(std::string_view text, double size, bool bold, bool monospace);

// The box a text occupies by the same estimate: its advance width by 1.2 em, centred in its
// box when it has one. Used to keep texts apart, so it is tight where boundsOf is generous.
Bounds textBox(const TextItem& t);

} // namespace corvanta::view
