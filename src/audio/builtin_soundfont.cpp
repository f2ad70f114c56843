#include "audio/builtin_soundfont.h"

// Both assets are assembled straight into read-only data, so the program needs no file at run
// time. The notice is followed by a zero byte only to make the end marker land after it.
// CORVANTA_ASSETS_SHA is unused by the code: it ties the object's cache key to the assets.
static_assert(sizeof(CORVANTA_ASSETS_SHA) > 1);

asm(".section .rodata\n"
    ".balign 16\n"
    "corvanta_piano_sf2_begin:\n"
    ".incbin \"" CORVANTA_PIANO_SF2 "\"\n"
    "corvanta_piano_sf2_end:\n"
    ".balign 16\n"
    "corvanta_piano_notice_begin:\n"
    ".incbin \"" CORVANTA_PIANO_NOTICE "\"\n"
    "corvanta_piano_notice_end:\n"
    ".byte 0\n"
    ".previous\n");

extern "C" {
extern const std::uint8_t corvanta_piano_sf2_begin[];
extern const std::uint8_t corvanta_piano_sf2_end[];
extern const char corvanta_piano_notice_begin[];
extern const char corvanta_piano_notice_end[];
}

namespace corvanta::audio {

std::span<const std::uint8_t> builtinSoundFont()
{
    return {corvanta_piano_sf2_begin, corvanta_piano_sf2_end};
}

std::string_view builtinSoundFontNotice()
{
    return {corvanta_piano_notice_begin, corvanta_piano_notice_end};
}

} // namespace corvanta::audio
