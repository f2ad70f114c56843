#pragma once

#include "core/error.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvanta::plugin {

// One dot of a neck diagram.
struct NeckDotConfig
{
    // 1 is the highest string (drawn rightmost), 6 the lowest.
    std::int64_t String = 0;
    // Absolute fret number.
    std::int64_t Fret = 0;
    // Fill colour as hexadecimal text; empty or unreadable means the theme's primary colour.
    std::string Color;
    // Written on the dot; when empty, a positive Number is written instead.
    std::string Label;
    std::int64_t Number = 0;

    bool operator==(const NeckDotConfig&) const = default;
};

// What a plugin asks a neck diagram to show: five frets from StartingFret down, the muted
// strings and the dots, drawn in order.
struct NeckDiagramConfig
{
    std::int64_t StartingFret = 1;
    std::vector<std::int64_t> Muted;
    std::vector<NeckDotConfig> Dots;

    bool operator==(const NeckDiagramConfig&) const = default;
};

// A starting fret of 0 or less shows the nut, as fret 1.
inline std::int64_t shownStartingFret(std::int64_t startingFret)
{
    return startingFret > 0 ? startingFret : 1;
}

// Reads a configuration from TOML text: "starting_fret" (integer), "muted" (array of
// integers) and "dot" (array of tables with "string", "fret", "color", "label", "number").
// Unknown keys are ignored; a value of the wrong type or broken TOML is an error
// "neck_diagram: invalid config: ...". The starting fret comes back as at least 1.
// Touches no shared state, so any thread may call it.
core::Result<NeckDiagramConfig> ParseNeckDiagramConfig(std::string_view text);

// The text written on a dot: its label, else its number when positive, else nothing.
std::string dotLabelText(const NeckDotConfig& dot);

// Colour bytes read from hexadecimal text.
struct HexColor
{
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    bool operator==(const HexColor&) const = default;
};

// Reads "rgb", "rrggbb" or "rrggbbaa" hexadecimal digits, with or without a leading "#";
// the short form doubles each digit and the forms without alpha are opaque. Errors read
// "invalid hex color \"#...\": cause".
core::Result<HexColor> parseHexColor(std::string_view text);

} // namespace corvanta::plugin
