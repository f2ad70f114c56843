// Writes the engraver's glyph table from the music font's metadata:
//   smufl_table_gen METADATA.json OUT.cpp
// Only the glyphs in smufl_glyphs.def are kept, so the program carries a few kilobytes of
// numbers instead of parsing the whole metadata file at every start. A glyph or default the
// metadata lacks stops the build with its name.
#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

struct GlyphName
{
    std::string_view name;
    unsigned codepoint;
};

constexpr GlyphName kGlyphs[] = {
#define CORVANTA_SMUFL_GLYPH(name, codepoint) {#name, codepoint},
#include "notation/smufl_glyphs.def"
#undef CORVANTA_SMUFL_GLYPH
};

// In the order of the Anchor enumeration.
constexpr std::array<std::string_view, 9> kAnchors = {
    "stemUpSE",         "stemDownNW",       "stemUpNW",         "stemDownSW",   "graceNoteSlashSW",
    "graceNoteSlashNE", "graceNoteSlashNW", "graceNoteSlashSE", "repeatOffset",
};

// In the order of the EngravingDefaults fields.
constexpr std::string_view kDefaults[] = {
    "staffLineThickness",   "stemThickness",          "beamThickness",
    "beamSpacing",          "legerLineThickness",     "legerLineExtension",
    "thinBarlineThickness", "thickBarlineThickness",  "tieEndpointThickness",
    "tieMidpointThickness", "tupletBracketThickness",
};

struct Failure
{
    std::string text;
};

std::string number(double v)
{
    std::array<char, 64> buf{};
    const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    if (ec != std::errc())
        throw Failure{"cannot write a number"};
    std::string s(buf.data(), end);
    // A C++ double literal needs a point or an exponent to stay a double.
    if (s.find_first_of(".e") == std::string::npos)
        s += ".0";
    return s;
}

double numberAt(const nlohmann::json& array, std::size_t i, const std::string& what)
{
    if (!array.is_array() || array.size() <= i || !array[i].is_number())
        throw Failure{what + " is not a pair of numbers"};
    return array[i].get<double>();
}

std::string point(const nlohmann::json& pair, const std::string& what)
{
    return "{" + number(numberAt(pair, 0, what)) + ", " + number(numberAt(pair, 1, what)) + "}";
}

std::string glyphEntry(const nlohmann::json& meta, const GlyphName& g)
{
    const std::string name(g.name);
    const auto& boxes = meta.at("glyphBBoxes");
    if (!boxes.contains(name))
        throw Failure{"no bounding box for " + name};
    const auto& box = boxes.at(name);
    if (!box.contains("bBoxSW") || !box.contains("bBoxNE"))
        throw Failure{"incomplete bounding box for " + name};
    double advance = numberAt(box.at("bBoxNE"), 0, name);
    if (const auto& widths = meta.at("glyphAdvanceWidths"); widths.contains(name))
        advance = widths.at(name).get<double>();

    std::ostringstream out;
    out << "    {0x" << std::hex << g.codepoint << std::dec << ", \"" << name << "\", "
        << point(box.at("bBoxSW"), name) << ", " << point(box.at("bBoxNE"), name) << ", "
        << number(advance) << ", {{";
    const auto& anchors = meta.at("glyphsWithAnchors");
    for (std::size_t i = 0; i < kAnchors.size(); ++i) {
        if (i > 0)
            out << ", ";
        const std::string a(kAnchors[i]);
        if (anchors.contains(name) && anchors.at(name).contains(a))
            out << "SmuflPoint" << point(anchors.at(name).at(a), name + " " + a);
        else
            out << "std::nullopt";
    }
    out << "}}},\n";
    return out.str();
}

std::string table(const nlohmann::json& meta)
{
    std::ostringstream out;
    // The version is a number in some fonts' metadata and a string in others.
    auto text = [&](const char* key) {
        if (!meta.contains(key))
            return std::string("?");
        const auto& v = meta.at(key);
        return v.is_string() ? v.get<std::string>() : v.dump();
    };
    out << "// Written by smufl_table_gen from the music font's metadata (font " << text("fontName")
        << " " << text("fontVersion") << "). Do not edit.\n"
        << "#include \"notation/smufl.h\"\n\n"
        << "#include <optional>\n\n"
        << "namespace corvanta::notation {\n\n"
        << "namespace {\n\n"
        << "constexpr std::array<GlyphMetrics, kGlyphCount> kTable = {{\n";
    for (const auto& g : kGlyphs)
        out << glyphEntry(meta, g);
    out << "}};\n\nconstexpr EngravingDefaults kEngraving = {\n";
    const auto& defaults = meta.at("engravingDefaults");
    for (const auto d : kDefaults) {
        const std::string key(d);
        if (!defaults.contains(key) || !defaults.at(key).is_number())
            throw Failure{"no engraving default " + key};
        out << "    " << number(defaults.at(key).get<double>()) << ", // " << key << "\n";
    }
    out << "};\n\n} // namespace\n\n"
        << "const GlyphMetrics& metricsOf(Glyph g)\n{\n"
        << "    return kTable[static_cast<std::size_t>(g)];\n}\n\n"
        << "const EngravingDefaults& engravingDefaults()\n{\n    return kEngraving;\n}\n\n"
        << "} // namespace corvanta::notation\n";
    return out.str();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: smufl_table_gen METADATA.json OUT.cpp\n");
        return 2;
    }
    try {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in)
            throw Failure{"cannot open"};
        const nlohmann::json meta = nlohmann::json::parse(in);
        const std::string text = table(meta);
        // Written beside the target and renamed over it, so a stopped build leaves no half
        // table behind.
        const std::filesystem::path out(argv[2]);
        std::filesystem::path tmp = out;
        tmp += ".tmp";
        {
            std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
            f << text;
            f.close();
            if (!f)
                throw Failure{"cannot write " + tmp.string()};
        }
        std::filesystem::rename(tmp, out);
    } catch (const Failure& e) {
        std::fprintf(stderr, "smufl_table_gen: %s: %s\n", argv[1], e.text.c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "smufl_table_gen: %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
