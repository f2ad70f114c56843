/*
 * Tests for the host services a plugin reaches through ServicesFixture's api. They cover
 * preferences kept under a per-plugin namespace, a per-plugin data folder with its path checks and
 * file-system errors, event bus forwarding, and the toolbar, song and open-file hooks. They also
 * cover sound through FakeSound and widgets and windows through FakeUi. Tests that change f.env or
 * f.hooks call rebuild before they use the api again.
 */
#include "services_fixture.h"

#include "core/event_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace corvanta::plugin {
namespace {

namespace fs = std::filesystem;
using testing::FakeUiWidget;
using testing::ServicesFixture;
using testing::TempDir;

// Reads the whole file in binary mode, so CR, LF, NUL and high bytes come back unchanged.
std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Every regular file below `root`, relative to it.
std::vector<std::string> filesBelow(const fs::path& root)
{
    std::vector<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            out.push_back(fs::relative(e.path(), root).string());
    return out;
}

TEST(HostServices, PreferencesLiveUnderThePluginsNamespace)
{
    ServicesFixture f("Metro");
    // A key that was never set reads back as an empty string rather than an error.
    EXPECT_EQ(f.api->GetPref("volume"), "");
    f.api->SetPref("volume", "3");
    EXPECT_EQ(f.api->GetPref("volume"), "3");
    auto entries = f.prefs.entries();
    ASSERT_EQ(entries.size(), 1u);
    // The store holds the key prefixed with the plugin name, "plugin.Metro.volume", not the bare
    // "volume".
    EXPECT_EQ(std::get<std::string>(entries.at("plugin.Metro.volume")), "3");

    // Another plugin of the same store sees its own namespace only.
    ServicesFixture other("Tuner");
    // Points the second fixture at the first one's store, then rebuilds so its api uses that
    // store.
    other.env.prefs = &f.prefs;
    other.rebuild("Tuner");
    EXPECT_EQ(other.api->GetPref("volume"), "");
}

TEST(HostServices, FoldersAndTime)
{
    ServicesFixture f("Metro");
    EXPECT_EQ(f.api->PluginDir(), "/plugins/metro");
    const std::string dir = f.api->DataDir();
    EXPECT_EQ(dir, (f.config.path / "corvanta" / "plugin-data" / "Metro").string());
    // The data folder is made lazily: it does not exist until the first write.
    EXPECT_FALSE(fs::exists(dir));
    ASSERT_TRUE(f.api->WriteData("a.txt", "x").ok());
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_EQ(f.api->DataDir(), dir);

    // With no configuration folder, the data path falls back to one relative to the current
    // directory.
    f.env.configDir = "";
    f.rebuild("Metro");
    EXPECT_EQ(f.api->DataDir(), "./corvanta/plugin-data/Metro");

    // NowUnix is bracketed by two std::time calls, so it must fall between them in whole seconds.
    const auto before = std::time(nullptr);
    const auto now = f.api->NowUnix();
    EXPECT_GE(now, before);
    EXPECT_LE(now, std::time(nullptr));
}

TEST(HostServices, DataRoundTripsByteForByte)
{
    ServicesFixture f;
    // Reading a file that was never written succeeds and gives an empty string.
    auto missing = f.api->ReadData("never.txt");
    ASSERT_TRUE(missing.ok()) << missing.error().text();
    EXPECT_EQ(*missing, "");

    // The explicit length 12 keeps the embedded NUL and the bytes after it, which a plain literal
    // would cut off.
    const std::string binary("line\r\n\0\xff end", 12);
    ASSERT_TRUE(f.api->WriteData("log.bin", binary).ok());
    EXPECT_EQ(*f.api->ReadData("log.bin"), binary);
    EXPECT_EQ(slurp(fs::path(f.api->DataDir()) / "log.bin"), binary);

    // Rewriting truncates; the empty string reads back as empty.
    ASSERT_TRUE(f.api->WriteData("log.bin", "").ok());
    auto empty = f.api->ReadData("log.bin");
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(*empty, "");
}

TEST(HostServices, DataFolderAndFilePermissions)
{
    ServicesFixture f;
    // The umask is pinned to 022 around the write and restored at once, so the expected modes 0755
    // and 0644 do not depend on the test runner's umask.
    const mode_t old = ::umask(022);
    const auto written = f.api->WriteData("p.txt", "x");
    ::umask(old);
    ASSERT_TRUE(written.ok());
    struct stat st
    {
    };
    ASSERT_EQ(::stat(f.api->DataDir().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    ASSERT_EQ(::stat((fs::path(f.api->DataDir()) / "p.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(HostServices, SubFoldersMustExistBeforeWriting)
{
    ServicesFixture f;
    // Writes do not create missing subfolders; the error text is the system's message for the open
    // call.
    auto failed = f.api->WriteData("logs/today.txt", "x");
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().text(),
              "open " + f.api->DataDir() + "/logs/today.txt: No such file or directory");
    fs::create_directory(fs::path(f.api->DataDir()) / "logs");
    ASSERT_TRUE(f.api->WriteData("logs/today.txt", "x").ok());
    EXPECT_EQ(*f.api->ReadData("logs/today.txt"), "x");
    // A ".." that stays inside the data folder is accepted.
    EXPECT_EQ(*f.api->ReadData("logs/../logs/today.txt"), "x");
}

TEST(HostServices, NamesLeavingTheDataFolderAreRefusedWithNothingWritten)
{
    struct Case
    {
        std::string name;
        std::string why;
    };
    // Each name must be refused by both write and read with the same message. The third case
    // targets a sibling folder whose name starts with the plugin's. The NUL case gives an explicit
    // length of 9 so the bytes after the NUL stay in the name.
    const std::vector<Case> cases = {
        {"../escape.txt", "it is outside the plugin's data folder"},
        {"a/../../escape.txt", "it is outside the plugin's data folder"},
        {"../Metro2/x", "it is outside the plugin's data folder"},
        {"", "it is outside the plugin's data folder"},
        {".", "it is outside the plugin's data folder"},
        {"sub/..", "it is outside the plugin's data folder"},
        {"/tmp/escape.txt", "it is an absolute path"},
        {std::string("a\0../../x", 9), "it holds a NUL byte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture per case lets filesBelow prove that nothing, not even the data folder,
        // was created.
        ServicesFixture f;
        auto w = f.api->WriteData(c.name, "secret");
        ASSERT_FALSE(w.ok());
        EXPECT_TRUE(w.error().text().starts_with("plugin data: file name \""));
        EXPECT_TRUE(w.error().text().ends_with("refused: " + c.why)) << w.error().text();
        auto r = f.api->ReadData(c.name);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text(), w.error().text());
        EXPECT_TRUE(filesBelow(f.config.path).empty());
    }
    ServicesFixture f;
    EXPECT_EQ(f.api->WriteData("../x", "").error().text(),
              "plugin data: file name \"../x\" refused: it is outside the plugin's data folder");
}

TEST(HostServices, PluginNamesThatAreNoFolderNameRefuseEveryFile)
{
    // Plugin names that cannot serve as a single folder name make every file name fail, even a
    // harmless one like "x.txt".
    for (const std::string name : {"..", ".", "a/b", ""}) {
        SCOPED_TRACE(name);
        ServicesFixture f(name);
        auto w = f.api->WriteData("x.txt", "secret");
        ASSERT_FALSE(w.ok());
        EXPECT_EQ(w.error().text(), "plugin data: file name \"x.txt\" refused: the plugin name \"" +
                                        name + "\" is not a folder name");
        EXPECT_FALSE(f.api->ReadData("x.txt").ok());
        EXPECT_TRUE(filesBelow(f.config.path).empty());
    }
}

TEST(HostServices, LinksOutOfTheDataFolderAreRefused)
{
    ServicesFixture f;
    TempDir outside;
    ASSERT_TRUE(f.api->WriteData("inside.txt", "x").ok());
    const fs::path data(f.api->DataDir());
    // One directory link and one file link inside the data folder both point into an outside
    // temporary folder.
    fs::create_directory_symlink(outside.path, data / "out");
    std::ofstream(outside.path / "victim.txt") << "keep";
    fs::create_symlink(outside.path / "victim.txt", data / "victim.txt");

    for (const std::string name : {"out/new.txt", "victim.txt"}) {
        SCOPED_TRACE(name);
        auto w = f.api->WriteData(name, "overwritten");
        ASSERT_FALSE(w.ok());
        EXPECT_TRUE(
            w.error().text().ends_with("leads outside the plugin's data folder through a link"))
            << w.error().text();
        EXPECT_FALSE(f.api->ReadData(name).ok());
    }
    // The refused write left the outside file untouched and created nothing through the directory
    // link.
    EXPECT_EQ(slurp(outside.path / "victim.txt"), "keep");
    EXPECT_FALSE(fs::exists(outside.path / "new.txt"));

    // A link that stays inside the folder is fine.
    fs::create_directory(data / "real");
    // The link target is inside the data folder, so the write is allowed and lands in "real".
    fs::create_directory_symlink(data / "real", data / "alias");
    ASSERT_TRUE(f.api->WriteData("alias/y.txt", "y").ok());
    EXPECT_EQ(slurp(data / "real" / "y.txt"), "y");
}

TEST(HostServices, DataErrorsComeFromTheFileSystem)
{
    ServicesFixture f;
    // The configuration folder is a file: the data folder cannot be made.
    const fs::path blocker = f.config.path / "blocker";
    // A regular file stands where the configuration folder should be, so creating the data folder
    // fails with ENOTDIR.
    std::ofstream(blocker) << "x";
    f.env.configDir = blocker.string();
    f.rebuild();
    auto w = f.api->WriteData("a.txt", "x");
    ASSERT_FALSE(w.ok());
    EXPECT_EQ(w.error().text(), "plugin data dir: mkdir " + blocker.string() + ": Not a directory");

    ServicesFixture g;
    // The empty write only serves to create the data folder.
    ASSERT_TRUE(g.api->WriteData("x", "").ok());
    fs::create_directory(fs::path(g.api->DataDir()) / "folder");
    // Reading a directory fails with the system's EISDIR message.
    EXPECT_EQ(g.api->ReadData("folder").error().text(),
              "open " + g.api->DataDir() + "/folder: Is a directory");
    EXPECT_FALSE(g.api->WriteData("folder", "x").ok());
}

TEST(HostServices, EventsGoThroughTheSharedBus)
{
    ServicesFixture f;
    int calls = 0;
    const auto id = f.api->On("beat", [&](const core::EventData&) { ++calls; });
    // The first handler registered on this bus gets id 1.
    EXPECT_EQ(id, 1);
    f.bus.Emit("beat", core::EventData{});
    // After Off, the second Emit is not counted, so calls stays at 1.
    f.api->Off("beat", id);
    f.bus.Emit("beat", core::EventData{});
    EXPECT_EQ(calls, 1);
}

TEST(HostServices, ToolbarItemsRegisterTheOpenActionFirst)
{
    ServicesFixture f("Chords");
    std::vector<std::string> log;
    // The hook runs the action at once, so the log shows that registration happens before
    // AddToolbarItem returns.
    f.hooks.registerPluginOpenFn = [&](const std::string& name, Action a) {
        log.push_back("register " + name);
        a();
    };
    f.rebuild("Chords");
    f.api->AddToolbarItem("Open chords", [&] { log.push_back("action"); });
    EXPECT_EQ(log, (std::vector<std::string>{"register Chords", "action"}));

    // With a toolbar hook set, registration still comes first and the toolbar entry second.
    f.hooks.addToolbarItem = [&](const std::string& label, Action) {
        log.push_back("toolbar " + label);
    };
    f.rebuild("Chords");
    log.clear();
    f.api->AddToolbarItem("Second", [] {});
    EXPECT_EQ(log, (std::vector<std::string>{"register Chords", "toolbar Second"}));
}

TEST(HostServices, SongAndOpeningFilesGoThroughTheShell)
{
    ServicesFixture f;
    // Without hooks there is no current song, and OpenFile fails with the host's fixed message.
    EXPECT_EQ(f.api->CurrentSong(), nullptr);
    EXPECT_EQ(f.api->OpenFile("/x.gp5").error().text(), "open_file: not supported by this host");

    core::SongInfo info;
    info.Title = "Tune";
    auto song = std::make_shared<const core::SongInfo>(info);
    std::string opened;
    f.hooks.currentSong = [&] { return song; };
    f.hooks.openFile = [&](const std::string& path) -> core::Status {
        opened = path;
        return core::Error("open_file: missing");
    };
    f.rebuild();
    EXPECT_EQ(f.api->CurrentSong(), song);
    // The hook's own error is passed through unchanged, and the hook sees the exact path.
    EXPECT_EQ(f.api->OpenFile("/x.gp5").error().text(), "open_file: missing");
    EXPECT_EQ(opened, "/x.gp5");
}

TEST(HostServices, SoundGoesToTheEngine)
{
    ServicesFixture f;
    auto failed = f.api->LoadSoundfont("/missing.txt");
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().text(), "audio: open soundfont \"/missing.txt\": no such file");
    // The override is only switched on by a successful soundfont load, not by a failed one.
    EXPECT_FALSE(f.sound.pluginOverride());
    ASSERT_TRUE(f.api->LoadSoundfont("/piano.sf2").ok());
    EXPECT_TRUE(f.sound.pluginOverride());
    // The override stays on after the plugin is gone.
    f.api.reset();
    EXPECT_TRUE(f.sound.pluginOverride());

    f.rebuild();
    // Ids come from FakeSound's counter, which starts at 1 and grows only on a successful load, so
    // the failed ".mp3" load takes no id.
    EXPECT_EQ(*f.api->LoadWAV("/click.wav"), 1);
    EXPECT_EQ(*f.api->LoadWAV("/click.wav"), 2);
    EXPECT_FALSE(f.api->LoadWAV("/click.mp3").ok());
    f.api->PlayNote(60, 0.5, 200);
    f.api->PlayWAV(2, 0.8, -12);
    f.api->StopAllNotes();
    // Loads are not recorded, so only the note, the sample and the stop appear.
    auto calls = f.sound.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].op, "note");
    EXPECT_EQ(calls[0].what, 60);
    EXPECT_EQ(calls[0].level, 0.5);
    EXPECT_EQ(calls[0].extra, 200);
    EXPECT_EQ(calls[1].op, "wav");
    EXPECT_EQ(calls[1].extra, -12);
    EXPECT_EQ(calls[2].op, "stop");
}

TEST(HostServices, WithoutAnEngineLoadsFailAndPlaysAreSilent)
{
    ServicesFixture f;
    // With no engine, loads fail and every play call, the scheduled note and the metronome
    // included, must add nothing to FakeSound.
    f.env.sound = nullptr;
    f.rebuild();
    EXPECT_EQ(f.api->LoadSoundfont("/piano.sf2").error().text(), "audio: no audio output");
    EXPECT_FALSE(f.api->LoadWAV("/a.wav").ok());
    f.api->PlayNote(60, 1, 100);
    f.api->PlayNoteAt(60, 1, 100, 5);
    f.api->StartMetronome(120, 4, 80, 81, 1, 50);
    // The api is released before the check.
    f.api.reset();
    EXPECT_TRUE(f.sound.calls().empty());
}

TEST(HostServices, WidgetsComeFromTheToolkit)
{
    ServicesFixture f;
    auto label = f.api->NewLabel("hello");
    auto mono = f.api->NewMonoLabel("mono");
    auto button = f.api->NewButton("Go", [] {});
    ASSERT_TRUE(label && mono && button);
    EXPECT_EQ(label->Kind(), WidgetKind::Label);
    EXPECT_EQ(f.api->NewEntry("type", nullptr)->Kind(), WidgetKind::Entry);

    // Boxes take the real widgets in order and skip the holes.
    auto box = f.api->NewVBox({label, nullptr, button});
    ASSERT_EQ(box->Kind(), WidgetKind::VBox);
    EXPECT_EQ(static_cast<FakeUiWidget&>(*box).children, (std::vector<WidgetPtr>{label, button}));
    auto row = f.api->NewHBox({nullptr, mono});
    EXPECT_EQ(static_cast<FakeUiWidget&>(*row).children, (std::vector<WidgetPtr>{mono}));

    // Only labels take new text.
    f.api->SetLabelText(label, "a");
    f.api->SetLabelText(mono, "b");
    // The button and the null widget are ignored: only Label and MonoLabel reach the toolkit, as
    // the two-entry log shows.
    f.api->SetLabelText(button, "c");
    f.api->SetLabelText(nullptr, "d");
    EXPECT_EQ(f.ui.log(), (std::vector<std::string>{"text hello -> a", "text mono -> b"}));
}

TEST(HostServices, NeckDiagramsAreCheckedBeforeTheToolkitSeesThem)
{
    ServicesFixture f;
    auto bad = f.api->NewNeckDiagram("bad");
    ASSERT_FALSE(bad.ok());
    // The error text is the fake toolkit's parse message, passed through unchanged.
    EXPECT_EQ(bad.error().text(), "neck diagram: line 1: bad");
    auto diagram = f.api->NewNeckDiagram("frets 5");
    ASSERT_TRUE(diagram.ok());
    ASSERT_EQ((*diagram)->Kind(), WidgetKind::NeckDiagram);

    // A label and a null widget are both refused with the api's own message; neither reaches the
    // toolkit, whose log shows only the one real update.
    for (const WidgetPtr& notDiagram : {f.api->NewLabel("x"), WidgetPtr{}})
        EXPECT_EQ(f.api->UpdateNeckDiagram(notDiagram, "frets 3").error().text(),
                  "update_neck_diagram: widget is not a neck diagram");
    EXPECT_TRUE(f.api->UpdateNeckDiagram(*diagram, "frets 3").ok());
    EXPECT_EQ(f.ui.log(), (std::vector<std::string>{"update frets 5 -> frets 3"}));
}

TEST(HostServices, SelectReportsItsFirstOptionBeforeReturning)
{
    struct Case
    {
        std::vector<std::string> options;
        std::vector<std::string> reported;
    };
    // When the list is empty, nothing is reported. For {"Drop D", "Standard"}, "Drop D" is
    // reported once. For {"a", "b", "a"}, the expectation is "a" twice. FakeUi drops the callback,
    // so every report comes from the api before NewSelect returns.
    const std::vector<Case> cases = {
        {{}, {}},
        {{"Drop D", "Standard"}, {"Drop D"}},
        {{"a", "b", "a"}, {"a", "a"}},
    };
    for (const auto& c : cases) {
        ServicesFixture f;
        std::vector<std::string> reported;
        auto select =
            f.api->NewSelect(c.options, [&](const std::string& s) { reported.push_back(s); });
        ASSERT_TRUE(select);
        EXPECT_EQ(static_cast<FakeUiWidget&>(*select).options, c.options);
        EXPECT_EQ(reported, c.reported);
    }
}

TEST(HostServices, SliderBoundsStepAndInitialReport)
{
    struct Case
    {
        double a, b, step, value;
        SliderSpec want;
        std::vector<double> reported;
    };
    const double nan = std::nan("");
    // Worked cases: min and max are swapped into order and a zero or negative step becomes 1. For
    // example, (10, 0, step 0, value 20) gives min 0, max 10, step 1 and value 10. A value of 3.2
    // with step 2 settles on 4, and 0.6 with step 0.25 settles on 0.5. In both cases where the
    // settled value is 0, nothing is reported. NaN bounds, step and value give 0, 5, 1 and 0.
    const std::vector<Case> cases = {
        {10, 0, 0, 20, {0, 10, 1, 10}, {10}},         {0, 10, 2, 3.2, {0, 10, 2, 4}, {4}},
        {0, 10, 2, 9.9, {0, 10, 2, 10}, {10}},        {-1, 1, 1, 0.2, {-1, 1, 1, 0}, {}},
        {0, 1, 0.25, 0.6, {0, 1, 0.25, 0.5}, {0.5}},  {0.5, 10, 2, 0.6, {0.5, 10, 2, 2}, {2}},
        {-10, -2, -1, -20, {-10, -2, 1, -10}, {-10}}, {nan, 5, nan, nan, {0, 5, 1, 0}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a << " " << c.b << " " << c.step << " " << c.value);
        ServicesFixture f;
        std::vector<double> reported;
        auto slider =
            f.api->NewSlider(c.a, c.b, c.step, c.value, [&](double v) { reported.push_back(v); });
        ASSERT_TRUE(slider);
        const SliderSpec& got = static_cast<FakeUiWidget&>(*slider).slider;
        EXPECT_EQ(got.min, c.want.min);
        EXPECT_EQ(got.max, c.want.max);
        EXPECT_EQ(got.step, c.want.step);
        // DOUBLE_EQ allows for rounding when the value is snapped to a fractional step.
        EXPECT_DOUBLE_EQ(got.value, c.want.value);
        EXPECT_EQ(reported, c.reported);
    }
}

TEST(HostServices, WindowsAreKeptAndClosedInOpeningOrder)
{
    ServicesFixture f;
    auto a = f.api->OpenWindow("A");
    auto b = f.api->OpenWindow("B");
    a->Show();
    // closeWindows closes every window the api opened, in the order they were opened, whether or
    // not it was shown.
    f.api->closeWindows();
    EXPECT_EQ(f.ui.log(),
              (std::vector<std::string>{"open A", "open B", "show A", "close A", "close B"}));
}

TEST(HostServices, WithoutAToolkitThereAreNoWidgetsAndNoCallbacks)
{
    // The false argument builds the fixture without a toolkit.
    ServicesFixture f("Metro", false);
    int calls = 0;
    EXPECT_EQ(f.api->NewLabel("x"), nullptr);
    EXPECT_EQ(f.api->NewVBox({}), nullptr);
    // The select and slider callbacks must not run, unlike the initial reports seen when a toolkit
    // is present.
    EXPECT_EQ(f.api->NewSelect({"a"}, [&](const std::string&) { ++calls; }), nullptr);
    EXPECT_EQ(f.api->NewSlider(0, 10, 1, 5, [&](double) { ++calls; }), nullptr);
    auto diagram = f.api->NewNeckDiagram("frets 5");
    ASSERT_TRUE(diagram.ok());
    // The config is still accepted, but no widget comes back.
    EXPECT_EQ(*diagram, nullptr);
    EXPECT_EQ(calls, 0);
    // OpenWindow still returns a window whose methods can be called and which closeWindows can
    // handle.
    auto w = f.api->OpenWindow("A");
    ASSERT_TRUE(w);
    w->SetContent(nullptr);
    w->Show();
    f.api->closeWindows();
}

} // namespace
} // namespace corvanta::plugin
