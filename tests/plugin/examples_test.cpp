#include "plugin/lua_plugin.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace corvanta::plugin::testing {
namespace {

// The plugins shipped in examples/plugins, by folder and manifest name.
struct Example
{
    const char* folder;
    const char* name;
};
const std::vector<Example> kExamples = {
    {"metronome", "Metronome"},
    {"chord-viewer", "Chord Viewer"},
    {"practice-log", "Practice Log"},
};

std::string exampleDir(const char* folder)
{
    return std::string(CORVANTA_SOURCE_DIR) + "/examples/plugins/" + folder;
}

// Runs ValidatePlugin on `dir` and returns its status and report.
std::pair<core::Status, std::string> validate(const std::string& dir)
{
    std::FILE* out = std::tmpfile();
    const core::Status st = ValidatePlugin(dir, out);
    std::fflush(out);
    std::rewind(out);
    std::string text;
    char buf[512];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, out)) > 0)
        text.append(buf, n);
    std::fclose(out);
    return {st, text};
}

// Every shipped example must pass the same check a plugin author runs with --validate-plugin:
// a readable manifest, an entry script whose top level runs without host calls failing, and
// both lifecycle hooks.
TEST(ShippedExamples, EachPassesValidationWithTheFullReport)
{
    for (const Example& e : kExamples) {
        const std::string dir = exampleDir(e.folder);
        const auto [st, report] = validate(dir);
        EXPECT_TRUE(st.ok()) << e.folder << ": " << st.error().text() << "\n" << report;
        EXPECT_EQ(report, "Validating plugin at: " + dir +
                              "\n\n"
                              "  [1/3] Checking plugin.toml ... OK  (name=\"" +
                              e.name +
                              "\" version=\"1.0\")\n"
                              "  [2/3] Loading main.lua ... OK\n"
                              "  [3/3] Checking plugin.on_init and plugin.on_shutdown ... OK\n")
            << e.folder;
    }
}

} // namespace
} // namespace corvanta::plugin::testing
