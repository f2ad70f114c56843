#pragma once

// Small builders for staves in tests, and readable printing of drawing objects.

#include "song/song.h"
#include "view/draw_list.h"
#include "view/tab_staff_fields.h"

#include <functional>
#include <ostream>
#include <string>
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
inline void PrintTo(const DrawItem& item, std::ostream* os)
{
    std::visit([os](const auto& v) { PrintTo(v, os); }, item);
}

namespace fixture {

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
        if (const T* p = std::get_if<T>(&item))
            out.push_back(*p);
    }
    return out;
}

inline std::vector<TextItem> textsColoured(const DrawList& list, Color c)
{
    std::vector<TextItem> out;
    for (const auto& t : itemsOf<TextItem>(list)) {
        if (t.color == c)
            out.push_back(t);
    }
    return out;
}

inline std::vector<LineItem> linesColoured(const DrawList& list, Color c)
{
    std::vector<LineItem> out;
    for (const auto& l : itemsOf<LineItem>(list)) {
        if (l.color == c)
            out.push_back(l);
    }
    return out;
}

inline std::vector<RectItem> rectsColoured(const DrawList& list, Color c)
{
    std::vector<RectItem> out;
    for (const auto& r : itemsOf<RectItem>(list)) {
        if (r.fill == c)
            out.push_back(r);
    }
    return out;
}

} // namespace fixture
} // namespace corvanta::view
