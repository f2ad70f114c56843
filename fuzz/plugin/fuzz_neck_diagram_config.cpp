// Feeds arbitrary bytes to the neck diagram's configuration reader, and each dot colour (or the
// bytes themselves) to the colour reader. A configuration that reads must show a starting fret
// of at least 1; a colour that reads must have come from 3, 6 or 8 hexadecimal digits.
#include "plugin/neck_diagram_config.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void checkColor(std::string_view text)
{
    const auto color = corvanta::plugin::parseHexColor(text);
    if (text.starts_with('#'))
        text.remove_prefix(1);
    bool digits = text.size() == 3 || text.size() == 6 || text.size() == 8;
    for (const char c : text)
        digits = digits && std::isxdigit(static_cast<unsigned char>(c));
    if (color.ok() != digits)
        std::abort();
    if (!color.ok() && !color.error().text().starts_with("invalid hex color \"#"))
        std::abort();
    if (color.ok() && text.size() != 8 && color->a != 255)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkColor(text);
    const auto config = corvanta::plugin::ParseNeckDiagramConfig(text);
    if (!config.ok()) {
        if (!config.error().text().starts_with("neck_diagram: invalid config: "))
            std::abort();
        return 0;
    }
    if (config->StartingFret < 1)
        std::abort();
    for (const auto& dot : config->Dots) {
        checkColor(dot.Color);
        (void)corvanta::plugin::dotLabelText(dot);
    }
    return 0;
}
