#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace corvanta::notation {

// The music font the engraver's glyphs come from, as the painter finds it once it is
// registered. Its em is four staff spaces, as in every font of this layout.
inline constexpr std::string_view kMusicFontFamily = "Bravura";
inline constexpr double kStaffSpacesPerEm = 4;

// Every glyph the engraver draws, by its name in the font's metadata.
enum class Glyph : std::uint8_t {
#define CORVANTA_SMUFL_GLYPH(name, codepoint) name,
#include "notation/smufl_glyphs.def"
#undef CORVANTA_SMUFL_GLYPH
};

inline constexpr std::size_t kGlyphCount = 0
#define CORVANTA_SMUFL_GLYPH(name, codepoint) +1
#include "notation/smufl_glyphs.def"
#undef CORVANTA_SMUFL_GLYPH
    ;

// A point in staff spaces from a glyph's origin, y growing upwards as in the metadata.
struct SmuflPoint
{
    double x = 0;
    double y = 0;
};

// The anchors the engraver uses: where a stem meets a notehead (stemUpSE, stemDownNW) or a
// flag (stemUpNW, stemDownSW), where a grace note's slash crosses a flag, and how far a
// repeated line segment advances.
enum class Anchor : std::uint8_t {
    StemUpSE,
    StemDownNW,
    StemUpNW,
    StemDownSW,
    GraceNoteSlashSW,
    GraceNoteSlashNE,
    GraceNoteSlashNW,
    GraceNoteSlashSE,
    RepeatOffset,
};
inline constexpr std::size_t kAnchorCount = 9;

struct GlyphMetrics
{
    char32_t codepoint = 0;
    std::string_view name;
    // The ink box, in staff spaces from the origin (y up).
    SmuflPoint boxSW;
    SmuflPoint boxNE;
    double advance = 0;
    std::array<std::optional<SmuflPoint>, kAnchorCount> anchors;

    const std::optional<SmuflPoint>& anchor(Anchor a) const
    {
        return anchors[static_cast<std::size_t>(a)];
    }
};

// Thicknesses and distances the font's designer recommends, in staff spaces.
struct EngravingDefaults
{
    double staffLineThickness = 0;
    double stemThickness = 0;
    double beamThickness = 0;
    double beamSpacing = 0;
    double legerLineThickness = 0;
    double legerLineExtension = 0;
    double thinBarlineThickness = 0;
    double thickBarlineThickness = 0;
    double tieEndpointThickness = 0;
    double tieMidpointThickness = 0;
    double tupletBracketThickness = 0;
};

const GlyphMetrics& metricsOf(Glyph g);
const EngravingDefaults& engravingDefaults();

} // namespace corvanta::notation
