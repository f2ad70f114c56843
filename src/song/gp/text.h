#pragma once

#include <string>
#include <string_view>

namespace corvanta::song::gp {

// Turns the raw bytes of a stored text into what the model keeps: zero bytes removed, white
// space trimmed at both ends, and Windows-1252 bytes converted to UTF-8. Text that already is
// valid UTF-8 is kept as it is, since newer files write UTF-8.
std::string cleanString(std::string_view raw);

// True when `s` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view s) noexcept;

// Decodes Windows-1252 bytes to UTF-8. The five bytes the code page leaves undefined map to the
// control characters of the same number so that no byte is lost.
std::string windows1252ToUtf8(std::string_view s);

} // namespace corvanta::song::gp
