/*
 * Tests three pieces of the neck diagram plugin: reading a TOML text into a NeckDiagramConfig,
 * choosing the text drawn on a dot, and reading hex colors. Each test walks a vector of cases
 * under SCOPED_TRACE, so a failure names its case. Each result is a Result whose ok() is checked
 * before its value or its error text is compared. Valid texts pin the defaults (starting fret 1,
 * nothing muted, no dots). Wrong value types pin one error that names the key path. Broken TOML
 * pins the line and column where the reader stopped.
 */
#include "plugin/neck_diagram_config.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace corvanta::plugin {

// gtest's printer looks for a PrintTo beside the printed type, so these let a failed EXPECT_EQ
// show the fields instead of raw bytes.
void PrintTo(const NeckDotConfig& d, std::ostream* os)
{
    *os << "{string " << d.String << ", fret " << d.Fret << ", color \"" << d.Color
        << "\", label \"" << d.Label << "\", number " << d.Number << "}";
}

// Each muted entry is followed by a space, so [6, 1] prints as "muted [6 1 ]". Dots print back to
// back through the overload above.
void PrintTo(const NeckDiagramConfig& c, std::ostream* os)
{
    *os << "{starting " << c.StartingFret << ", muted [";
    for (auto m : c.Muted)
        *os << m << " ";
    *os << "], dots [";
    for (const auto& d : c.Dots)
        PrintTo(d, os);
    *os << "]}";
}

namespace {

// By default the color and label are blank and the number is 0, the same values the parser yields
// for omitted keys. A case therefore lists only the keys its text sets.
NeckDotConfig dot(std::int64_t string, std::int64_t fret, std::string color = {},
                  std::string label = {}, std::int64_t number = 0)
{
    return NeckDotConfig{string, fret, std::move(color), std::move(label), number};
}

// One accepted text, with a name for the trace and the exact config expected. The config is
// written as {starting fret, muted, dots}.
struct ValidCase
{
    const char* name;
    const char* text;
    NeckDiagramConfig want;
};

TEST(NeckDiagramConfig, ReadsValidTexts)
{
    // Starting fret defaults to 1, and any value at or below 0 becomes 1 (both 0 and -3 give 1).
    // Muted entries are kept as written, with no range check. Dots may come from [[dot]] blocks or
    // from inline tables with keys in any order. Unknown keys and tables are skipped. The largest
    // int64 value survives unchanged.
    const std::vector<ValidCase> cases = {
        {"empty text", "", {1, {}, {}}},
        {"only blanks and comments", "\n# nothing here\n   \n", {1, {}, {}}},
        {"starting fret", "starting_fret = 5", {5, {}, {}}},
        {"starting fret 0 shows the nut", "starting_fret = 0", {1, {}, {}}},
        {"negative starting fret shows the nut", "starting_fret = -3", {1, {}, {}}},
        {"muted keeps every entry, even off the neck",
         "muted = [6, 1, 0, 7]",
         {1, {6, 1, 0, 7}, {}}},
        {"empty arrays", "muted = []\ndot = []", {1, {}, {}}},
        {"dots as an array of tables",
         "starting_fret = 3\n"
         "[[dot]]\nstring = 5\nfret = 3\nlabel = \"R\"\nnumber = 1\n"
         "[[dot]]\nstring = 4\nfret = 5\ncolor = \"#f80\"\n"
         "[[dot]]\nstring = 3\nfret = 5\nnumber = 3\n",
         {3, {}, {dot(5, 3, "", "R", 1), dot(4, 5, "#f80"), dot(3, 5, "", "", 3)}}},
        {"dots as inline tables",
         "dot = [{string = 1, fret = 2}, {fret = 4, string = 2}]",
         {1, {}, {dot(1, 2), dot(2, 4)}}},
        {"a dot without keys is all zeros", "[[dot]]", {1, {}, {dot(0, 0)}}},
        {"unknown keys are ignored",
         "title = \"C major\"\nfrets = 5.5\n[[dot]]\nstring = 2\nfret = 1\nfinger = \"index\"\n"
         "[extra]\nx = 1",
         {1, {}, {dot(2, 1)}}},
        {"large integers are kept",
         "starting_fret = 9223372036854775807",
         {9223372036854775807, {}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = ParseNeckDiagramConfig(c.text);
        // ASSERT returns from the whole test, so *got below is read only from an ok result, and
        // the cases after a failing one go unchecked.
        ASSERT_TRUE(got.ok()) << got.error().text();
        EXPECT_EQ(*got, c.want);
    }
}

TEST(NeckDiagramConfig, WrongTypesMakeTheWholeTextInvalid)
{
    // Each cause follows the fixed prefix checked below. It names the key path with its index,
    // such as muted[1] or dot[1].fret, then the expected and the found TOML type. One bad value
    // rejects the whole text: in the two-dot case the first dot is fine, yet no config comes back.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"starting_fret = \"5\"", "starting_fret: expected an integer, found a string"},
        {"starting_fret = 5.0", "starting_fret: expected an integer, found a float"},
        {"starting_fret = true", "starting_fret: expected an integer, found a boolean"},
        {"muted = 3", "muted: expected an array of integers, found an integer"},
        {"muted = [1, \"2\"]", "muted[1]: expected an integer, found a string"},
        {"muted = [[1]]", "muted[0]: expected an integer, found an array"},
        {"[dot]\nstring = 1", "dot: expected an array of tables, found a table"},
        {"dot = [1]", "dot[0]: expected a table, found an integer"},
        {"[[dot]]\nstring = 1\nfret = 2\n[[dot]]\nfret = \"3\"",
         "dot[1].fret: expected an integer, found a string"},
        {"[[dot]]\nstring = 1.5", "dot[0].string: expected an integer, found a float"},
        {"[[dot]]\ncolor = 0xff0000", "dot[0].color: expected a string, found an integer"},
        {"[[dot]]\nlabel = 1", "dot[0].label: expected a string, found an integer"},
        {"[[dot]]\nnumber = \"1\"", "dot[0].number: expected an integer, found a string"},
        {"[[dot]]\nnumber = 1979-05-27", "dot[0].number: expected an integer, found a date"},
    };
    for (const auto& [text, cause] : cases) {
        SCOPED_TRACE(text);
        const auto got = ParseNeckDiagramConfig(text);
        ASSERT_FALSE(got.ok());
        EXPECT_EQ(got.error().text(), std::string("neck_diagram: invalid config: ") + cause);
    }
}

TEST(NeckDiagramConfig, BrokenTomlNamesWhereTheReaderStopped)
{
    // Lines and columns are 1-based. For "starting_fret = " (16 characters) the column is 17, one
    // past the end of the text. std::string is used so that the last case can hold an embedded
    // NUL.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"starting_fret = ",
         "line 1, column 17: Error while parsing key-value pair: encountered end-of-file"},
        {"starting_fret = 3\nstarting_fret = 4",
         "line 2, column 17: Error while parsing key-value pair: cannot redefine existing "
         "integer 'starting_fret'"},
        {"muted = [1, 2", "line 1, column 14: Error while parsing array: encountered end-of-file"},
        {"\n\n[[dot]\nstring = 1",
         "line 3, column 7: Error while parsing table header: expected ']', saw '\\n'"},
        {"label = \"\xff\"", "line 1, column 9: Encountered invalid utf-8 sequence"},
        {"starting_fret = 99999999999999999999",
         "line 1, column 37: Error while parsing decimal integer: '99999999999999999999' is not "
         "representable in 64 bits"},
        // A NUL byte ends nothing: the text is read whole and refused there.
        {std::string("starting_fret = 3\0\nstarting_fret = 4", 36),
         "line 1, column 18: Error while parsing decimal integer: expected digit, saw "
         "'\\u0000'"},
    };
    for (const auto& [text, cause] : cases) {
        SCOPED_TRACE(text);
        const auto got = ParseNeckDiagramConfig(text);
        ASSERT_FALSE(got.ok());
        EXPECT_EQ(got.error().text(), "neck_diagram: invalid config: " + cause);
    }
}

// The label wins when it is not empty. Otherwise a number above 0 is written in decimal. Otherwise
// the text is empty. For example, ("R", 3) gives "R", ("", 12) gives "12", and ("", -2) gives "".
TEST(NeckDiagramConfig, DotLabelTextPrefersTheLabelThenAPositiveNumber)
{
    const std::vector<std::pair<NeckDotConfig, std::string>> cases = {
        {dot(1, 1, "", "R", 3), "R"}, {dot(1, 1, "", "", 3), "3"}, {dot(1, 1, "", "", 12), "12"},
        {dot(1, 1, "", "", 0), ""},   {dot(1, 1, "", "", -2), ""}, {dot(1, 1, "", "b3", 0), "b3"},
    };
    for (const auto& [d, want] : cases) {
        // The trace shows label/number, so a dot without a label shows as "/3".
        SCOPED_TRACE(d.Label + "/" + std::to_string(d.Number));
        EXPECT_EQ(dotLabelText(d), want);
    }
}

// An empty want means parsing must fail; error then holds the full expected message. Valid cases
// leave error at its default.
struct ColorCase
{
    const char* text;
    std::optional<HexColor> want;
    const char* error = "";
};

TEST(HexColor, ReadsShortLongAndAlphaFormsAndNamesTheTextOnError)
{
    // One leading '#' is optional, and digits are case-insensitive. Three digits are each doubled:
    // f80 becomes ff 88 00, which is 255, 136, 0. Alpha defaults to 255, and in the eight-digit
    // form the last pair is alpha (80 becomes 128). Errors quote the text with '#' added when it
    // was absent, so "" shows as "#". Length is checked first, so "-fff" (four characters) and
    // "##fff" fail on length. The first bad pair is named next ("+1"), or a single character in
    // the short form ("-").
    const std::vector<ColorCase> cases = {
        {"#f80", HexColor{255, 136, 0, 255}},
        {"f80", HexColor{255, 136, 0, 255}},
        {"ff000080", HexColor{255, 0, 0, 128}},
        {"#FFaa00", HexColor{255, 170, 0, 255}},
        {"#000", HexColor{0, 0, 0, 255}},
        {"#12345678", HexColor{0x12, 0x34, 0x56, 0x78}},
        {"#12345", std::nullopt, "invalid hex color \"#12345\": invalid hex color length"},
        {"", std::nullopt, "invalid hex color \"#\": invalid hex color length"},
        {"#", std::nullopt, "invalid hex color \"#\": invalid hex color length"},
        {"##fff", std::nullopt, "invalid hex color \"##fff\": invalid hex color length"},
        {"#fff\n", std::nullopt, "invalid hex color \"#fff\\n\": invalid hex color length"},
        {"#gg0000", std::nullopt, "invalid hex color \"#gg0000\": invalid hex digits \"gg\""},
        {"#ff00zz", std::nullopt, "invalid hex color \"#ff00zz\": invalid hex digits \"zz\""},
        {"#f f", std::nullopt, "invalid hex color \"#f f\": invalid hex digits \" \""},
        {"+12345", std::nullopt, "invalid hex color \"#+12345\": invalid hex digits \"+1\""},
        {"0x1234", std::nullopt, "invalid hex color \"#0x1234\": invalid hex digits \"0x\""},
        {"-fff", std::nullopt, "invalid hex color \"#-fff\": invalid hex color length"},
        {"-ff", std::nullopt, "invalid hex color \"#-ff\": invalid hex digits \"-\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = parseHexColor(c.text);
        if (c.want) {
            ASSERT_TRUE(got.ok()) << got.error().text();
            EXPECT_EQ(*got, *c.want);
        } else {
            ASSERT_FALSE(got.ok());
            EXPECT_EQ(got.error().text(), c.error);
        }
    }
}

} // namespace
} // namespace corvanta::plugin
