#include "view/music_font.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QStringList>

// The font and its licence are assembled straight into read-only data, so the program needs no
// file at run time. The licence is followed by a zero byte only to make the end marker land
// after it. CORVANTA_MUSIC_FONT_SHA is unused by the code: it ties the object's cache key to
// the assets.
static_assert(sizeof(CORVANTA_MUSIC_FONT_SHA) > 1);

asm(".section .rodata\n"
    ".balign 16\n"
    "corvanta_music_font_begin:\n"
    ".incbin \"" CORVANTA_MUSIC_FONT "\"\n"
    "corvanta_music_font_end:\n"
    ".balign 16\n"
    "corvanta_music_font_licence_begin:\n"
    ".incbin \"" CORVANTA_MUSIC_FONT_LICENCE "\"\n"
    "corvanta_music_font_licence_end:\n"
    ".byte 0\n"
    ".previous\n");

extern "C" {
extern const std::uint8_t corvanta_music_font_begin[];
extern const std::uint8_t corvanta_music_font_end[];
extern const char corvanta_music_font_licence_begin[];
extern const char corvanta_music_font_licence_end[];
}

namespace corvanta::view {

std::span<const std::uint8_t> musicFontData()
{
    return {corvanta_music_font_begin, corvanta_music_font_end};
}

std::string_view musicFontNotice()
{
    return {corvanta_music_font_licence_begin, corvanta_music_font_licence_end};
}

core::Result<std::string> registerMusicFont()
{
    const auto bytes = musicFontData();
    // The bytes live as long as the program, so the font database may keep them uncopied.
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<qsizetype>(bytes.size()));
    const int id = QFontDatabase::addApplicationFontFromData(data);
    if (id < 0)
        return core::Error("music font: the built-in font could not be loaded");
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        return core::Error("music font: the built-in font names no family");
    return families.front().toStdString();
}

} // namespace corvanta::view
