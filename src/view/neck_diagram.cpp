#include "view/neck_diagram.h"

#include <algorithm>
#include <string>

namespace corvanta::view {

namespace {

constexpr double kStartingFretSize = 11;
constexpr double kMutedSize = 10;
constexpr double kMutedBoxWidth = 14;
constexpr double kMutedBoxHeight = 12;
constexpr double kNutWidth = 4;
constexpr double kTopLineWidth = 1.5;
constexpr double kLineWidth = 1;
constexpr double kDotRadiusPerFret = 0.33;
constexpr Color kLabelColor{255, 255, 255, 255};
// U+00D7 MULTIPLICATION SIGN.
constexpr const char* kMutedMark = "\xC3\x97";

bool onNeck(std::int64_t string)
{
    return string >= 1 && string <= 6;
}

// Hex colours are read as premultiplied by their alpha; the painter wants them straight.
Color fromPremultiplied(const plugin::HexColor& c)
{
    if (c.a == 0)
        return Color{0, 0, 0, 0};
    const auto straight = [a = c.a](std::uint8_t v) {
        const int s = (v * 255 + a / 2) / a;
        return static_cast<std::uint8_t>(std::min(s, 255));
    };
    return Color{straight(c.r), straight(c.g), straight(c.b), c.a};
}

Color dotColor(const plugin::NeckDotConfig& dot, const NeckDiagramTheme& theme)
{
    if (dot.Color.empty())
        return theme.primary;
    const auto parsed = plugin::parseHexColor(dot.Color);
    return parsed ? fromPremultiplied(*parsed) : theme.primary;
}

// Unicode code points of UTF-8 text: every byte that does not continue a sequence.
std::size_t codePoints(const std::string& s)
{
    return static_cast<std::size_t>(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Longer labels get smaller, down to a little over half the radius from four characters on.
double labelSize(double radius, std::size_t chars)
{
    if (chars <= 1)
        return radius;
    return radius * std::max(1 - 0.18 * static_cast<double>(chars - 1), 0.55);
}

void addLine(DrawList& out, double x1, double y1, double x2, double y2, Color c, double width)
{
    out.emplace_back(LineItem{x1, y1, x2, y2, c, width});
}

void addDot(DrawList& out, const plugin::NeckDotConfig& dot, std::int64_t startingFret,
            const NeckGeometry& geo, const NeckDiagramTheme& theme)
{
    const double r = geo.dotRadius;
    const double cx = geo.stringX(dot.String);
    // The middle of the fret's space, below the fret line before it.
    const double cy =
        NeckGeometry::kTop + (static_cast<double>(dot.Fret - startingFret) + 0.5) * geo.fretSpacing;
    out.emplace_back(CircleItem{cx - r, cy - r, 2 * r, 2 * r, dotColor(dot, theme)});

    std::string label = plugin::dotLabelText(dot);
    if (label.empty())
        return;
    TextItem text;
    text.size = labelSize(r, codePoints(label));
    text.text = std::move(label);
    text.x = cx - r;
    text.y = cy - r;
    text.boxWidth = 2 * r;
    text.boxHeight = 2 * r;
    text.color = kLabelColor;
    text.bold = true;
    out.emplace_back(std::move(text));
}

} // namespace

NeckGeometry NeckGeometry::forSize(double width, double height)
{
    NeckGeometry g;
    if (width >= 1 && height >= 1) {
        g.width = width;
        g.height = height;
    }
    // A widget squeezed below the margins draws its strings and frets on top of each other
    // rather than upside down.
    g.stringSpacing = std::max(0.0, (g.width - kLeft - kRight) / 5);
    g.fretSpacing = std::max(0.0, (g.height - kTop - kBottom) / 5);
    // The rightmost string lies in the right margin's width from the edge; a larger dot there
    // would be cut off, which happens as soon as the widget grows a little taller than its
    // minimum.
    g.dotRadius = std::min(kDotRadiusPerFret * g.fretSpacing, kRight);
    return g;
}

DrawList buildNeckDiagram(const plugin::NeckDiagramConfig& config, double width, double height,
                          const NeckDiagramTheme& theme)
{
    const NeckGeometry geo = NeckGeometry::forSize(width, height);
    const std::int64_t startingFret = plugin::shownStartingFret(config.StartingFret);
    const Color fg = theme.foreground;
    DrawList out;

    if (startingFret > 1) {
        TextItem text;
        text.text = std::to_string(startingFret);
        text.x = 2;
        text.y = NeckGeometry::kTop;
        text.color = fg;
        text.size = kStartingFretSize;
        out.emplace_back(std::move(text));
    }

    for (const std::int64_t m : config.Muted) {
        if (!onNeck(m))
            continue;
        TextItem text;
        text.text = kMutedMark;
        text.x = geo.stringX(m) - kMutedBoxWidth / 2;
        text.y = 1;
        text.boxWidth = kMutedBoxWidth;
        text.boxHeight = kMutedBoxHeight;
        text.color = fg;
        text.size = kMutedSize;
        out.emplace_back(std::move(text));
    }

    // At the first fret the top line is the nut.
    addLine(out, NeckGeometry::kLeft, NeckGeometry::kTop, geo.right(), NeckGeometry::kTop, fg,
            startingFret == 1 ? kNutWidth : kTopLineWidth);
    for (int j = 1; j <= 5; ++j)
        addLine(out, NeckGeometry::kLeft, geo.fretLineY(j), geo.right(), geo.fretLineY(j), fg,
                kLineWidth);
    for (std::int64_t s = 1; s <= 6; ++s)
        addLine(out, geo.stringX(s), NeckGeometry::kTop, geo.stringX(s), geo.bottom(), fg,
                kLineWidth);

    for (const auto& dot : config.Dots) {
        // Written so that no sum can overflow: the starting fret is at least 1.
        const bool shown = dot.Fret >= startingFret && dot.Fret - startingFret <= 4;
        if (shown && onNeck(dot.String))
            addDot(out, dot, startingFret, geo, theme);
    }
    return out;
}

} // namespace corvanta::view
