#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace corvanta::audio {

// The acoustic-piano SoundFont 2 file compiled into the program (one preset, bank 0, program 0).
std::span<const std::uint8_t> builtinSoundFont();

// The licence notice of the built-in SoundFont, for the About dialog's third-party notices.
std::string_view builtinSoundFontNotice();

} // namespace corvanta::audio
