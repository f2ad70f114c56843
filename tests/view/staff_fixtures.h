/*
 * Gives tests readable failure output and small builders: PrintTo overloads, which googletest
 * finds by argument-dependent lookup, print each drawing item, with DrawItem dispatching by
 * std::visit to the overload for the alternative it holds. The fixture helpers build notes, beats
 * and measures, and pull items of one type, optionally of one colour, out of a DrawList.
 */
#pragma once

// Small builders for staves in tests, and readable printing of drawing objects.

#include "song/song.h"
#include "view/draw_list.h"
#include "view/tab_staff_fields.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

namespace corvanta::view {

inline void PrintTo(const Color& c, std::ostream* os)
{
    *os << "rgba(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
}
inline void PrintTo(const TextItem& t, std::ostream* os)
{
    *os << "Text{\"" << t.text << "\" at " << t.x << "," << t.y << " size " << t.size
        << (t.bold ? " bold" : "") << (t.monospace ? " mono" : "") << " ";
    // Box dimensions are printed only when centred() is true.
    if (t.centred())
        *os << "in " << t.boxWidth << "x" << t.boxHeight << " ";
    PrintTo(t.color, os);
    *os << "}";
}
inline void PrintTo(const LineItem& l, std::ostream* os)
{
    *os << "Line{" << l.x1 << "," << l.y1 << " -> " << l.x2 << "," << l.y2 << " w " << l.width
        << " ";
    PrintTo(l.color, os);
    *os << "}";
}
inline void PrintTo(const RectItem& r, std::ostream* os)
{
    *os << "Rect{" << r.x << "," << r.y << " " << r.w << "x" << r.h << " ";
    PrintTo(r.fill, os);
    *os << "}";
}
inline void PrintTo(const CircleItem& c, std::ostream* os)
{
    *os << "Circle{" << c.x << "," << c.y << " " << c.w << "x" << c.h << " ";
    PrintTo(c.fill, os);
    *os << "}";
}
inline void PrintTo(const GlyphItem& g, std::ostream* os)
{
    *os << "Glyph{U+" << std::hex << static_cast<std::uint32_t>(g.glyph) << std::dec << " at "
        << g.x << "," << g.y << " size " << g.size << " ";
    PrintTo(g.color, os);
    *os << "}";
}
inline void PrintTo(const PolygonItem& p, std::ostream* os)
{
    *os << "Polygon{";
    for (const auto& pt : p.points)
        *os << pt.x << "," << pt.y << " ";
    PrintTo(p.fill, os);
    *os << "}";
}
inline void PrintTo(const DrawItem& item, std::ostream* os)
{
    std::visit([os](const auto& v) { PrintTo(v, os); }, item);
}

namespace fixture {

// An empty tweak is skipped; a non-empty one runs after String and Fret are set, so it can change
// any field, those two included.
inline song::NoteData note(std::int64_t string, std::int64_t fret,
                           const std::function<void(song::NoteData&)>& tweak = {})
{
    song::NoteData n;
    n.String = string;
    n.Fret = fret;
    if (tweak)
        tweak(n);
    return n;
}

inline song::BeatData beat(std::vector<song::NoteData> notes = {})
{
    song::BeatData b;
    b.Notes = std::move(notes);
    // Every beat gets Duration 960 whatever its notes; a test needing another length must change
    // it afterwards.
    b.Duration = 960;
    return b;
}

inline song::MeasureData measure(std::int64_t number, std::vector<song::BeatData> beats = {},
                                 std::int64_t num = 4, std::int64_t den = 4)
{
    song::MeasureData m;
    m.Number = number;
    m.Numerator = num;
    m.Denominator = den;
    m.Beats = std::move(beats);
    return m;
}

// `count` numbered 4/4 measures with one open-string note each.
inline std::vector<song::MeasureData> plainMeasures(int count)
{
    std::vector<song::MeasureData> ms;
    for (int i = 0; i < count; ++i)
        ms.push_back(measure(i + 1, {beat({note(1, 0)})}));
    return ms;
}

template <typename T> std::vector<T> itemsOf(const DrawList& list)
{
    std::vector<T> out;
    for (const auto& item : list) {
        // get_if yields null for items holding another alternative, so only T items are copied, in
        // list order.
        if (const T* p = std::get_if<T>(&item))
            out.push_back(*p);
    }
    return out;
}

// The items of one kind drawn in colour `c` (rectangles by their fill).
template <typename T> std::vector<T> itemsColoured(const DrawList& list, Color c)
{
    std::vector<T> out;
    for (const auto& item : itemsOf<T>(list)) {
        // if constexpr keeps the color branch from being compiled for RectItem, which is matched
        // by fill instead.
        if constexpr (std::is_same_v<T, RectItem>) {
            if (item.fill == c)
                out.push_back(item);
        } else if (item.color == c) {
            out.push_back(item);
        }
    }
    return out;
}

inline std::vector<TextItem> textsColoured(const DrawList& list, Color c)
{
    return itemsColoured<TextItem>(list, c);
}

inline std::vector<LineItem> linesColoured(const DrawList& list, Color c)
{
    return itemsColoured<LineItem>(list, c);
}

inline std::vector<RectItem> rectsColoured(const DrawList& list, Color c)
{
    return itemsColoured<RectItem>(list, c);
}

} // namespace fixture
} // namespace corvanta::view
