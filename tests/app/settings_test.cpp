/*
 * Checks how application settings move between a preference store and memory. LoadSettings fills
 * an AppSettings from stored keys and falls back to defaults. The disabled-plugin list is stored
 * as comma-separated text, while per-file track toggles and tempo overrides are JSON objects keyed
 * by file URI. Most cases use MemoryPreferences. The last two use QSettingsPreferences in a
 * temporary folder chosen with QSettings::setPath, checking that values survive a new instance and
 * that writes stay in memory until Flush.
 */
#include "app/preferences.h"
#include "app/settings.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include <thread>
#include <vector>

namespace corvanta::app {
namespace {

using Names = std::set<std::string, std::less<>>;

// With no keys stored, the defaults are Single Page, header on, dark mode off, width 800 and no
// disabled plugins.
TEST(Settings, EmptyStoreGivesTheDefaults)
{
    MemoryPreferences prefs;
    const AppSettings s = LoadSettings(prefs);
    EXPECT_EQ(s.LastFile, "");
    EXPECT_EQ(s.ViewMode, "Single Page");
    EXPECT_TRUE(s.ShowHeader);
    EXPECT_FALSE(s.DarkMode);
    EXPECT_EQ(s.PageWidth, 800);
    EXPECT_TRUE(s.DisabledPlugins.empty());
}

// Stored values are not checked against known options. "Sideways" and 900 come back exactly as
// stored.
TEST(Settings, StoredValuesAreTakenAsTheyAre)
{
    MemoryPreferences prefs;
    prefs.SetString("last_file", "file:///tmp/a.gp5");
    prefs.SetString("view_mode", "Sideways");
    prefs.SetBool("show_header", false);
    prefs.SetBool("dark_mode", true);
    prefs.SetInt("page_width", 900);
    prefs.SetString("disabled_plugins", "tuner,metronome");
    const AppSettings s = LoadSettings(prefs);
    EXPECT_EQ(s.LastFile, "file:///tmp/a.gp5");
    EXPECT_EQ(s.ViewMode, "Sideways");
    EXPECT_FALSE(s.ShowHeader);
    EXPECT_TRUE(s.DarkMode);
    EXPECT_EQ(s.PageWidth, 900);
    // Names are returned as a sorted set, so the order in the stored text does not matter.
    EXPECT_EQ(s.DisabledPlugins, (Names{"metronome", "tuner"}));
}

TEST(Settings, DisabledPluginListReading)
{
    struct Case
    {
        const char* text;
        Names want;
    };
    // Each piece is trimmed of spaces and tabs at its ends and empty pieces are dropped. Inner
    // spaces stay, so "a b" is one name.
    const Case cases[] = {
        {"", {}},
        {" tuner ,, metronome ", {"tuner", "metronome"}},
        {",,\t,", {}},
        {"one", {"one"}},
        {"a b,c", {"a b", "c"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseDisabledPlugins(c.text), c.want) << '"' << c.text << '"';
}

TEST(Settings, DisabledPluginListIsWrittenWithOneCommaBetweenNames)
{
    MemoryPreferences prefs;
    // The check accepts either order because the text is written from a set. It also checks that
    // reading the text back gives the same set.
    SaveDisabledPlugins(prefs, Names{"tuner", "metronome"});
    const std::string text = prefs.String("disabled_plugins", "?");
    EXPECT_TRUE(text == "tuner,metronome" || text == "metronome,tuner") << text;
    EXPECT_EQ(parseDisabledPlugins(text), (Names{"tuner", "metronome"}));
    // An empty set writes empty text instead of removing the key. A missing key would read back as
    // the "?" default.
    SaveDisabledPlugins(prefs, Names{});
    EXPECT_EQ(prefs.String("disabled_plugins", "?"), "");
}

// Track toggles are kept per file: saving one file's leaves the other's alone, a file with
// nothing muted or soloed leaves no entry, and an unreadable store reads as nothing set.
TEST(Settings, TrackTogglesAreStoredPerFile)
{
    MemoryPreferences prefs;
    // Muted has four entries with only index 3 true. Soloed is empty.
    const TrackToggles drumsMuted{{false, false, false, true}, {}};
    const TrackToggles bassSolo{{}, {false, true}};
    SaveTrackToggles(prefs, "file:///a.gp5", drumsMuted);
    SaveTrackToggles(prefs, "file:///b.gp", bassSolo);
    EXPECT_EQ(loadTrackToggles(prefs, "file:///a.gp5"), drumsMuted);
    EXPECT_EQ(loadTrackToggles(prefs, "file:///b.gp"), bassSolo);
    EXPECT_EQ(loadTrackToggles(prefs, "file:///c.gp"), TrackToggles{});
    // Saving all-false lists removes a.gp5's entry, so it loads back as the empty TrackToggles.
    SaveTrackToggles(prefs, "file:///a.gp5", {{false, false}, {false}});
    EXPECT_EQ(loadTrackToggles(prefs, "file:///a.gp5"), TrackToggles{});
    // Lists are stored as the indices of true entries. {false, true} becomes [1], and the round
    // trip above shows that loading rebuilds a bool vector sized to the highest index plus one.
    EXPECT_EQ(prefs.String(kKeyTrackMixes, ""), R"({"file:///b.gp":{"muted":[],"soloed":[1]}})");
    // Empty text, a top-level array, and wrong element types each load as nothing set. The wrong
    // types are a text where a list belongs and negative or fractional indices.
    for (const char* stored :
         {"", "[1,2]", R"({"file:///b.gp":{"muted":"x","soloed":[-1,1.5]}})"}) {
        SCOPED_TRACE(stored);
        prefs.SetString(kKeyTrackMixes, stored);
        EXPECT_EQ(loadTrackToggles(prefs, "file:///b.gp"), TrackToggles{});
    }
}

TEST(Settings, TempoOverrideIsStoredAndRemoved)
{
    MemoryPreferences prefs;
    // Overrides are a JSON object that maps each file URI to a BPM integer.
    SaveTempoForFile(prefs, "file:///songs/a.gp5", 95);
    EXPECT_EQ(prefs.String("tempo_overrides", ""), R"({"file:///songs/a.gp5":95})");
    EXPECT_EQ(loadTempoOverrides(prefs), (TempoOverrides{{"file:///songs/a.gp5", 95}}));

    // A tempo of 0 removes the entry. The now-empty map is still written as "{}".
    SaveTempoForFile(prefs, "file:///songs/a.gp5", 0);
    EXPECT_EQ(prefs.String("tempo_overrides", ""), "{}");
    // Removing what is not there still writes the (unchanged) map.
    SaveTempoForFile(prefs, "file:///songs/b.gp5", -5);
    // A negative tempo is also handled as a removal.
    EXPECT_EQ(prefs.String("tempo_overrides", ""), "{}");
}

TEST(Settings, TempoOverridesAreWrittenInByteOrderWithMarkupEscaped)
{
    MemoryPreferences prefs;
    // Keys are sorted by byte: '%' (0x25) before 'B' (0x42) before 'a' (0x61) before 'z' (0x7A).
    // The raw UTF-8 name comes last because its first non-ASCII byte is above 0x7F.
    SaveTempoForFile(prefs, "file:///z.gp5", 100);
    SaveTempoForFile(prefs, "file:///B.gp5", 80);
    SaveTempoForFile(prefs, "file:///a<b>&c.gp5", 70);
    SaveTempoForFile(prefs, "file:///%C3%A9t%C3%A9.gp5", 60);
    SaveTempoForFile(prefs, "file:///\xc3\xa9t\xc3\xa9.gp5", 50);
    EXPECT_EQ(prefs.String("tempo_overrides", ""),
              R"({"file:///%C3%A9t%C3%A9.gp5":60,"file:///B.gp5":80,)"
              R"("file:///a\u003cb\u003e\u0026c.gp5":70,"file:///z.gp5":100,)"
              "\"file:///\xc3\xa9t\xc3\xa9.gp5\":50}");
    // The escaped text reads back to the same names.
    EXPECT_EQ(loadTempoOverrides(prefs).at("file:///a<b>&c.gp5"), 70);
}

TEST(Settings, MalformedTempoOverridesReadAsEmpty)
{
    // One bad value rejects the whole map. The bad values are a fractional, quoted, object or
    // boolean tempo, a number beyond int64, and a single null among valid entries.
    const char* texts[] = {
        "",
        "not json",
        "[1,2]",
        "null",
        R"({"a":95.5})",
        R"({"a":"95"})",
        R"({"a":{}})",
        R"({"a":true})",
        R"({"a":18446744073709551615})",
        R"({"a":1,"b":null})",
    };
    for (const char* t : texts) {
        MemoryPreferences prefs;
        prefs.SetString("tempo_overrides", t);
        EXPECT_TRUE(loadTempoOverrides(prefs).empty()) << t;
        // The next save starts from the empty map and loses what was there.
        SaveTempoForFile(prefs, "file:///x.gp5", 90);
        EXPECT_EQ(prefs.String("tempo_overrides", ""), R"({"file:///x.gp5":90})") << t;
    }
    MemoryPreferences prefs;
    // Negative and zero tempos already in the store load as they are. Only saving treats them as
    // removals.
    prefs.SetString("tempo_overrides", R"({"a":-3,"b":0,"c":7})");
    EXPECT_EQ(loadTempoOverrides(prefs), (TempoOverrides{{"a", -3}, {"b", 0}, {"c", 7}}));
}

TEST(Settings, TempoOverridesThatCannotBeEncodedLeaveTheStoreAlone)
{
    MemoryPreferences prefs;
    SaveTempoForFile(prefs, "file:///ok.gp5", 90);
    // A key containing byte 0xFF is not valid UTF-8, so no JSON is written at all and the earlier
    // ok.gp5 text is kept.
    SaveTempoForFile(prefs, "file:///bad\xff.gp5", 100);
    EXPECT_EQ(prefs.String("tempo_overrides", ""), R"({"file:///ok.gp5":90})");
}

// The real store keeps every type across instances, including texts the INI format would
// otherwise read back as lists.
TEST(Settings, QSettingsStoreKeepsValuesAcrossInstances)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Native-format user settings go to the temporary folder, so both instances below read and
    // write there.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    {
        QSettingsPreferences prefs(QStringLiteral("corvanta-test"), QStringLiteral("io.test"));
        prefs.SetString("disabled_plugins", "a,b");
        // Both this text and "a,b" could be read back by the INI format as lists. They must return
        // as single texts.
        prefs.SetString("tempo_overrides", R"({"file:///x y.gp5":90})");
        prefs.SetBool("dark_mode", true);
        prefs.SetBool("show_header", false);
        prefs.SetInt("page_width", 1200);
        prefs.SetString("view_mode", "Multipage");
        prefs.SetString("last_file", "gone");
        // Removing right after setting leaves no last_file, so LoadSettings gives its empty
        // default.
        prefs.Remove("last_file");
    }
    QSettingsPreferences prefs(QStringLiteral("corvanta-test"), QStringLiteral("io.test"));
    const AppSettings s = LoadSettings(prefs);
    EXPECT_EQ(prefs.String("disabled_plugins", ""), "a,b");
    EXPECT_EQ(loadTempoOverrides(prefs), (TempoOverrides{{"file:///x y.gp5", 90}}));
    EXPECT_TRUE(s.DarkMode);
    EXPECT_FALSE(s.ShowHeader);
    EXPECT_EQ(s.PageWidth, 1200);
    EXPECT_EQ(s.ViewMode, "Multipage");
    EXPECT_EQ(s.LastFile, "");
    // A typed read of a key that holds a different type falls back to the default it was given.
    EXPECT_EQ(prefs.Int("view_mode", 7), 7) << "a text is not an integer";
    EXPECT_TRUE(prefs.Bool("view_mode", true)) << "a text is not a boolean";
}

// Writes land in memory at once for every thread and reach the disk only at Flush (a timer and
// the close), so a plugin writing from the playback worker never waits for the disk.
TEST(Settings, QSettingsStoreWritesToDiskOnlyWhenFlushed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    // A separate QSettings reads the file itself, so it sees only what prefs has flushed, not its
    // pending memory.
    auto onDisk = [] {
        return QSettings(QStringLiteral("corvanta-test"), QStringLiteral("io.test"))
            .value(QStringLiteral("plugin.Metro.volume"))
            .toString()
            .toStdString();
    };
    QSettingsPreferences prefs(QStringLiteral("corvanta-test"), QStringLiteral("io.test"));
    std::vector<std::thread> writers;
    // Four threads each write 200 values to their own key while the main thread writes volume.
    // Each key reads back the last value its thread wrote, 199.
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&prefs, t] {
            for (int i = 0; i < 200; ++i)
                prefs.SetString("plugin.Metro.k" + std::to_string(t), std::to_string(i));
        });
    prefs.SetString("plugin.Metro.volume", "3");
    for (auto& w : writers)
        w.join();
    EXPECT_EQ(prefs.String("plugin.Metro.volume", ""), "3");
    EXPECT_EQ(prefs.String("plugin.Metro.k2", ""), "199");
    // HasPending stays true until Flush. Until then the separate reader finds no volume on disk.
    EXPECT_TRUE(prefs.HasPending());
    EXPECT_EQ(onDisk(), "");
    prefs.Flush();
    EXPECT_FALSE(prefs.HasPending());
    EXPECT_EQ(onDisk(), "3");
    // A Remove is also pending. Memory gives the default at once, but the disk loses the key only
    // at the next Flush.
    prefs.Remove("plugin.Metro.volume");
    EXPECT_EQ(prefs.String("plugin.Metro.volume", "none"), "none");
    prefs.Flush();
    EXPECT_EQ(onDisk(), "");
}

} // namespace
} // namespace corvanta::app
