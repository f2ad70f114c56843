#pragma once

#include "core/error.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace corvanta::view {

// The music font compiled into the program (Bravura, SIL Open Font License 1.1), whose glyphs
// draw standard notation.
std::span<const std::uint8_t> musicFontData();

// Its licence notice, for the About dialog's third-party notices.
std::string_view musicFontNotice();

// Adds the music font to the application's fonts, so glyph items naming its family draw with
// it. Needs a running QGuiApplication; adding it again is harmless. Returns the family name
// the font registered under.
core::Result<std::string> registerMusicFont();

} // namespace corvanta::view
