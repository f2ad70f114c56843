/*
 * Scales a glyph's font metadata, given in staff spaces, into drawing units: box and advance are
 * multiplied by scale times the staff space, and glyphItem pairs the box with the staff's em,
 * family and ink.
 */
#include "notation/staff_style.h"

namespace corvanta::notation {

view::Bounds glyphBox(Glyph g, double x, double y, double scale, double space)
{
    const GlyphMetrics& m = metricsOf(g);
    // Scale 0.5 on an 8-unit staff space gives k = 4.
    const double k = scale * space;
    // The metadata measures y upwards; the drawing's y grows downwards.
    return {x + m.boxSW.x * k, y - m.boxNE.y * k, x + m.boxNE.x * k, y - m.boxSW.y * k};
}

view::GlyphItem glyphItem(Glyph g, double x, double y, double scale, const StaffStyle& st)
{
    return {metricsOf(g).codepoint,
            x,
            y,
            st.em(scale),
            st.family,
            st.ink,
            glyphBox(g, x, y, scale, st.space)};
}

double glyphAdvance(Glyph g, double scale, double space)
{
    return metricsOf(g).advance * scale * space;
}

} // namespace corvanta::notation
