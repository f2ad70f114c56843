/*
 * Turns the TOML text a plugin passes for a neck diagram into a NeckDiagramConfig, and reads
 * colour strings into bytes. decode parses the text, then reads starting_fret, muted and the dot
 * array in that order through small typed readers. These readers leave absent keys at their
 * defaults and build errors that name the key path and both the expected and the found TOML type.
 * ParseNeckDiagramConfig wraps the first such error and clamps the starting fret. parseHexColor
 * strips a leading "#", picks one or two digits per byte from the text's length and converts each
 * group through hexByte.
 */
#include "plugin/neck_diagram_config.h"

#include "audio/quote.h"

#include <toml++/toml.h>

#include <optional>

namespace corvanta::plugin {

namespace {

// The type's name with its article, for messages such as "dot[0].fret: expected an integer, found
// a string".
const char* typeName(toml::node_type type)
{
    switch (type) {
    case toml::node_type::table:
        return "a table";
    case toml::node_type::array:
        return "an array";
    case toml::node_type::string:
        return "a string";
    case toml::node_type::integer:
        return "an integer";
    case toml::node_type::floating_point:
        return "a float";
    case toml::node_type::boolean:
        return "a boolean";
    case toml::node_type::date:
        return "a date";
    case toml::node_type::time:
        return "a time";
    case toml::node_type::date_time:
        return "a date-time";
    case toml::node_type::none:
        break;
    }
    return "nothing";
}

core::Error wrongType(const std::string& path, const char* expected, const toml::node& found)
{
    return core::Error(path + ": expected " + expected + ", found " + typeName(found.type()));
}

// Reads an integer into `out`; a missing key leaves `out` alone.
std::optional<core::Error> readInteger(const toml::table& t, std::string_view key,
                                       const std::string& path, std::int64_t& out)
{
    const toml::node* n = t.get(key);
    if (n == nullptr)
        return std::nullopt;
    const auto* v = n->as_integer();
    if (v == nullptr)
        return wrongType(path, "an integer", *n);
    out = v->get();
    return std::nullopt;
}

std::optional<core::Error> readString(const toml::table& t, std::string_view key,
                                      const std::string& path, std::string& out)
{
    const toml::node* n = t.get(key);
    if (n == nullptr)
        return std::nullopt;
    const auto* v = n->as_string();
    if (v == nullptr)
        return wrongType(path, "a string", *n);
    out = v->get();
    return std::nullopt;
}

std::optional<core::Error> readMuted(const toml::table& root, std::vector<std::int64_t>& out)
{
    const toml::node* n = root.get("muted");
    if (n == nullptr)
        return std::nullopt;
    const auto* arr = n->as_array();
    if (arr == nullptr)
        return wrongType("muted", "an array of integers", *n);
    // The first element that is not an integer stops the read, with its index in the path: muted =
    // [1, "x"] gives "muted[1]: expected an integer, found a string".
    for (std::size_t i = 0; i < arr->size(); ++i) {
        const toml::node& item = *arr->get(i);
        const auto* v = item.as_integer();
        if (v == nullptr)
            return wrongType("muted[" + std::to_string(i) + "]", "an integer", item);
        out.push_back(v->get());
    }
    return std::nullopt;
}

std::optional<core::Error> readDot(const toml::node& node, const std::string& path,
                                   NeckDotConfig& dot)
{
    const auto* t = node.as_table();
    if (t == nullptr)
        return wrongType(path, "a table", node);
    // Each key is optional and keeps the NeckDotConfig default when absent; the error paths read
    // like "dot[2].color".
    if (auto err = readInteger(*t, "string", path + ".string", dot.String))
        return err;
    if (auto err = readInteger(*t, "fret", path + ".fret", dot.Fret))
        return err;
    if (auto err = readString(*t, "color", path + ".color", dot.Color))
        return err;
    if (auto err = readString(*t, "label", path + ".label", dot.Label))
        return err;
    return readInteger(*t, "number", path + ".number", dot.Number);
}

std::optional<core::Error> readDots(const toml::table& root, std::vector<NeckDotConfig>& out)
{
    const toml::node* n = root.get("dot");
    if (n == nullptr)
        return std::nullopt;
    const auto* arr = n->as_array();
    if (arr == nullptr)
        return wrongType("dot", "an array of tables", *n);
    for (std::size_t i = 0; i < arr->size(); ++i) {
        NeckDotConfig dot;
        // A non-table element fails in readDot, so dot = [1] reports "dot[0]: expected a table,
        // found an integer".
        if (auto err = readDot(*arr->get(i), "dot[" + std::to_string(i) + "]", dot))
            return err;
        out.push_back(std::move(dot));
    }
    return std::nullopt;
}

core::Result<toml::table> parseToml(std::string_view text)
{
    try {
        // No source path is given, so parse errors carry only a line and a column.
        return toml::parse(text);
    } catch (const toml::parse_error& e) {
        const auto& pos = e.source().begin;
        return core::Error("line " + std::to_string(pos.line) + ", column " +
                           std::to_string(pos.column) + ": " + std::string(e.description()));
    }
}

std::optional<core::Error> decode(std::string_view text, NeckDiagramConfig& config)
{
    auto root = parseToml(text);
    if (!root)
        return root.error();
    // starting_fret is read raw here; a value of 0 or below is clamped only by the caller.
    if (auto err = readInteger(*root, "starting_fret", "starting_fret", config.StartingFret))
        return err;
    if (auto err = readMuted(*root, config.Muted))
        return err;
    return readDots(*root, config.Dots);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One colour byte from one digit (doubled, "f" is 0xff) or two.
core::Result<std::uint8_t> hexByte(std::string_view digits)
{
    int value = 0;
    for (const char c : digits) {
        const int d = hexDigit(c);
        if (d < 0)
            return core::Error("invalid hex digits " + audio::quoted(digits));
        value = value * 16 + d;
    }
    // A single digit stands for itself repeated, so multiplying by 17 (0x11) turns 0xa into 0xaa.
    if (digits.size() == 1)
        value *= 17;
    return static_cast<std::uint8_t>(value);
}

core::Result<HexColor> readHexDigits(std::string_view digits)
{
    std::size_t width = 0;
    // The length picks the digits per byte: 3 gives one, and 6 or 8 give two. Anything else, such
    // as 4 or 5 digits, is refused before any digit is read.
    switch (digits.size()) {
    case 3:
        width = 1;
        break;
    case 6:
    case 8:
        width = 2;
        break;
    default:
        return core::Error("invalid hex color length");
    }
    // Bytes the loop does not write keep these values, which matters only for alpha: "1a2b3c"
    // fills three bytes and gives {0x1a, 0x2b, 0x3c, 255}.
    std::uint8_t bytes[4] = {0, 0, 0, 255};
    // i * width walks the groups: for "abc" i runs from 0 to 2, and for eight digits from 0 to 3,
    // so i never passes the four-byte array.
    for (std::size_t i = 0; i * width < digits.size(); ++i) {
        auto byte = hexByte(digits.substr(i * width, width));
        if (!byte)
            return byte.error();
        bytes[i] = *byte;
    }
    return HexColor{bytes[0], bytes[1], bytes[2], bytes[3]};
}

} // namespace

core::Result<NeckDiagramConfig> ParseNeckDiagramConfig(std::string_view text)
{
    NeckDiagramConfig config;
    if (auto err = decode(text, config))
        return core::wrap("neck_diagram: invalid config", *err);
    // Clamping after decoding means starting_fret = 0 or -3 comes back as 1, while an absent key
    // keeps the default 1.
    config.StartingFret = shownStartingFret(config.StartingFret);
    return config;
}

std::string dotLabelText(const NeckDotConfig& dot)
{
    if (!dot.Label.empty())
        return dot.Label;
    // A Number of 0 or below writes nothing.
    if (dot.Number > 0)
        return std::to_string(dot.Number);
    return {};
}

core::Result<HexColor> parseHexColor(std::string_view text)
{
    // Only one leading "#" is removed, so "##fff" leaves four characters and fails on its length.
    if (text.starts_with('#'))
        text.remove_prefix(1);
    auto color = readHexDigits(text);
    if (!color) {
        // The error shows the text with a single "#" restored, whether or not the input had one.
        const std::string shown = "#" + std::string(text);
        return core::wrap("invalid hex color " + audio::quoted(shown), color.error());
    }
    return color;
}

} // namespace corvanta::plugin
