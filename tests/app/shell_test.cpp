// The application shell driven headless: menus, theme, documents and page views.
#include "app/about_dialog.h"
#include "app/app_theme.h"
#include "app/centered_fixed_width.h"
#include "shell_fixture.h"
#include "view/staff_layout.h"
#include "view/tab_staff.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>

namespace corvanta::app::testing {
namespace {

// Item texts of a menu; separators as "—", checked items with a leading "✓".
std::vector<std::string> menuItems(const QMenu* menu)
{
    // The ✓ prefix lets a whole menu, with its check states, be compared in one vector equality.
    // Unchecked checkable items look the same as plain ones.
    std::vector<std::string> out;
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator())
            out.push_back("—");
        else
            out.push_back((a->isChecked() ? "✓" : "") + a->text().toStdString());
    }
    return out;
}

// Text must match exactly, ellipsis included. On no match ADD_FAILURE marks the test failed but
// lets it continue, and null is returned.
QAction* findAction(const QMenu* menu, const char* text)
{
    for (QAction* a : menu->actions())
        if (a->text() == QString::fromUtf8(text))
            return a;
    ADD_FAILURE() << "no menu item " << text;
    return nullptr;
}

// Gives the file URI form the shell stores as last_file and uses as the key for per-file tempo and
// track toggles.
std::string uriOf(const QString& path)
{
    return QUrl::fromLocalFile(path).toString().toStdString();
}

// Widgets directly laid out by a layout, in order.
std::vector<QWidget*> layoutWidgets(const QLayout* layout)
{
    // Spacers and nested layouts have no widget and are skipped, so only real widgets are
    // compared.
    std::vector<QWidget*> out;
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget* w = layout->itemAt(i)->widget())
            out.push_back(w);
    return out;
}

// Gives each staff as (first measure index, measure count). A correct split tiles the track with
// no gap or overlap.
std::vector<std::pair<int, int>> staffRanges(const TabViewer& tv)
{
    std::vector<std::pair<int, int>> out;
    for (const view::TabStaff* s : tv.pages().staffWidgets())
        out.emplace_back(s->MeasureOffset, static_cast<int>(s->Measures.size()));
    return out;
}

// With nothing stored, Single Page, Show Header, Show Rhythm and Narrow (800) are ticked and Dark
// Mode is not. Reopen is disabled because last_file is empty.
TEST_F(ShellTest, MenusInOrderWithDefaultChecksOnAnEmptyStore)
{
    TabViewer& tv = viewer();
    std::vector<std::string> titles;
    for (const QAction* a : tv.window()->menuBar()->actions())
        titles.push_back(a->text().toStdString());
    EXPECT_EQ(titles, (std::vector<std::string>{"File", "View", "Playback", "Plugins", "Help"}));
    EXPECT_EQ(menuItems(tv.documents().menu()),
              (std::vector<std::string>{"Open", "Open Recent", "Reopen Last File", "Close",
                                        "Export Audio…", "—", "Quit"}));
    EXPECT_EQ(
        menuItems(tv.viewSettings().menu()),
        (std::vector<std::string>{"✓Single Page", "Multipage", "—", "✓Show Header", "✓Show Rhythm",
                                  "—", "✓Page Width: Narrow (800)", "Page Width: Medium (1000)",
                                  "Page Width: Wide (1200)", "—", "Dark Mode"}));
    EXPECT_EQ(menuItems(tv.pluginsMenu().menu()),
              (std::vector<std::string>{"Settings…", "Open Plugin Folder", "Install Plugin…"}));
    EXPECT_FALSE(tv.documents().reopenLastAction()->isEnabled());

    EXPECT_EQ(findAction(tv.documents().menu(), "Open")->shortcut(),
              QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_EQ(findAction(tv.documents().menu(), "Close")->shortcut(),
              QKeySequence(QStringLiteral("Ctrl+W")));
    EXPECT_EQ(findAction(tv.documents().menu(), "Quit")->shortcut(),
              QKeySequence(QStringLiteral("Ctrl+Q")));
    // With no file open the title has no " - name" suffix. The window starts at 1200×900.
    EXPECT_EQ(tv.window()->windowTitle(), "Corvanta Tab Reader");
    EXPECT_EQ(tv.window()->size(), QSize(1200, 900));
}

TEST_F(ShellTest, MenusShowStoredSettingsAsTheyAre)
{
    // Values must be set before viewer() is first called, because the viewer is built from what
    // the store holds then.
    prefs.SetString("view_mode", "Multipage");
    prefs.SetBool("show_header", false);
    prefs.SetBool("dark_mode", true);
    prefs.SetInt("page_width", 1200);
    prefs.SetString("last_file", "file:///tmp/x.gp5");
    TabViewer& tv = viewer();
    EXPECT_EQ(
        menuItems(tv.viewSettings().menu()),
        (std::vector<std::string>{"Single Page", "✓Multipage", "—", "Show Header", "✓Show Rhythm",
                                  "—", "Page Width: Narrow (800)", "Page Width: Medium (1000)",
                                  "✓Page Width: Wide (1200)", "—", "✓Dark Mode"}));
    EXPECT_TRUE(tv.documents().reopenLastAction()->isEnabled());
}

// Unknown values tick nothing. The page still lays out as a single page, and the stored 900 is
// used as the column width.
TEST_F(ShellTest, UnknownStoredViewSettingsLeaveItemsUncheckedAndShowOnePage)
{
    prefs.SetString("view_mode", "Sideways");
    prefs.SetInt("page_width", 900);
    TabViewer& tv = viewer();
    for (const char* item : {"Single Page", "Multipage", "Page Width: Narrow (800)",
                             "Page Width: Medium (1000)", "Page Width: Wide (1200)"})
        EXPECT_FALSE(findAction(tv.viewSettings().menu(), item)->isChecked()) << item;

    openViaDialog(writeScore("a.gp5", makeSong("A", 100, {guitarTrack("G", 6)})));
    // The single-page view: one staff holding the whole track, its column 900 wide.
    EXPECT_EQ(staffRanges(tv), (std::vector<std::pair<int, int>>{{0, 6}}));
    // The single-page column is laid out by a CenteredFixedWidth, whose width is the page width in
    // use.
    auto* column = tv.pageContainer()->currentWidget();
    ASSERT_NE(column, nullptr);
    auto* centred = dynamic_cast<CenteredFixedWidth*>(column->layout());
    ASSERT_NE(centred, nullptr);
    EXPECT_EQ(centred->width(), 900);
}

// Each View action stores its value, moves the tick and rebuilds the pages, publishing one render.
// Width, mode twice and header make four.
TEST_F(ShellTest, ViewMenuActionsStoreAndRebuild)
{
    TabViewer& tv = viewer();
    openViaDialog(writeScore("a.gp5", makeSong("A", 100, {guitarTrack("G", 40)})));
    // Clears the render and file.open from opening, so only the menu actions' events are counted
    // below.
    clearEvents();

    findAction(tv.viewSettings().menu(), "Page Width: Wide (1200)")->trigger();
    EXPECT_EQ(tv.viewSettings().pageWidth(), 1200);
    EXPECT_EQ(prefs.Int("page_width", 0), 1200);
    EXPECT_FALSE(findAction(tv.viewSettings().menu(), "Page Width: Narrow (800)")->isChecked());
    EXPECT_FALSE(findAction(tv.viewSettings().menu(), "Page Width: Medium (1000)")->isChecked());
    EXPECT_TRUE(findAction(tv.viewSettings().menu(), "Page Width: Wide (1200)")->isChecked());

    findAction(tv.viewSettings().menu(), "Multipage")->trigger();
    EXPECT_EQ(prefs.String("view_mode", ""), "Multipage");
    EXPECT_FALSE(findAction(tv.viewSettings().menu(), "Single Page")->isChecked());
    EXPECT_TRUE(findAction(tv.viewSettings().menu(), "Multipage")->isChecked());
    // Forty measures do not fit one page, so Multipage gives more than one staff.
    EXPECT_GT(tv.pages().staffWidgets().size(), 1u) << "one staff per page";

    // Choosing the active mode again still stores and rebuilds.
    findAction(tv.viewSettings().menu(), "Multipage")->trigger();
    EXPECT_TRUE(findAction(tv.viewSettings().menu(), "Multipage")->isChecked());

    findAction(tv.viewSettings().menu(), "Show Header")->trigger();
    EXPECT_FALSE(tv.viewSettings().showHeader());
    EXPECT_FALSE(prefs.Bool("show_header", true));
    EXPECT_FALSE(findAction(tv.viewSettings().menu(), "Show Header")->isChecked());
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"render", "render", "render", "render"}));
}

// Dark Mode switches the application palette between the two AppTheme variants and stores
// dark_mode. The page area gets its own grey, 33 in dark and 180 in light.
TEST_F(ShellTest, DarkModeTwiceReturnsToTheLightLook)
{
    TabViewer& tv = viewer();
    QAction* dark = tv.viewSettings().darkModeAction();
    const QColor lightWindow = AppTheme{AppTheme::Variant::Light}.palette().color(QPalette::Window);
    const QColor darkWindow = AppTheme{AppTheme::Variant::Dark}.palette().color(QPalette::Window);
    ASSERT_NE(lightWindow, darkWindow);
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), lightWindow);

    dark->trigger();
    EXPECT_TRUE(dark->isChecked());
    EXPECT_TRUE(prefs.Bool("dark_mode", false));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), darkWindow);
    // This page area colour is set apart from the application palette, so it is checked separately
    // in both states.
    EXPECT_EQ(tv.pageArea()->palette().color(QPalette::Window), QColor(33, 33, 33, 255));

    dark->trigger();
    EXPECT_FALSE(dark->isChecked());
    EXPECT_FALSE(prefs.Bool("dark_mode", true));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), lightWindow);
    EXPECT_EQ(tv.pageArea()->palette().color(QPalette::Window), QColor(180, 180, 180, 255));
}

// Staves take the dark flag when they are built, so the flag reaches them only because toggling
// rebuilds the pages.
TEST_F(ShellTest, StaffColoursFollowTheThemeAfterTheRebuild)
{
    TabViewer& tv = viewer();
    openViaDialog(writeScore("a.gp5", makeSong("A", 100, {guitarTrack("G", 2)})));
    ASSERT_EQ(tv.pages().staffWidgets().size(), 1u);
    EXPECT_FALSE(tv.pages().staffWidgets()[0]->DarkMode);
    tv.viewSettings().darkModeAction()->trigger();
    ASSERT_EQ(tv.pages().staffWidgets().size(), 1u);
    EXPECT_TRUE(tv.pages().staffWidgets()[0]->DarkMode);
}

// Before any file, Play is visible but disabled, Continue is hidden, Stop is disabled, and every
// tempo control is disabled with "---" in the entry.
TEST_F(ShellTest, ToolbarStartsWithEverythingDisabled)
{
    TabViewer& tv = viewer();
    EXPECT_FALSE(tv.transportBar().playButton()->isHidden());
    EXPECT_FALSE(tv.transportBar().playButton()->isEnabled());
    EXPECT_EQ(tv.transportBar().playButton()->text(), "Play");
    EXPECT_TRUE(tv.transportBar().continueButton()->isHidden());
    EXPECT_FALSE(tv.transportBar().stopButton()->isEnabled());
    EXPECT_EQ(tv.transportBar().stopButton()->text(), "Stop");
    for (QWidget* w : std::initializer_list<QWidget*>{
             tv.transportBar().tempoDownButton(), tv.transportBar().tempoEntry(),
             tv.transportBar().tempoUpButton(), tv.transportBar().tempoResetButton()})
        EXPECT_FALSE(w->isEnabled());
    EXPECT_EQ(tv.transportBar().tempoEntry()->text(), "---");
    EXPECT_EQ(tv.transportBar().tempoDownButton()->text(), "◀");
    EXPECT_EQ(tv.transportBar().tempoUpButton()->text(), "▶");
}

// A stored positive override wins, then a positive song tempo, then 120. So {0,0} gives 120,
// {-4,0} gives 120, {132,0} gives 132, {100,90} gives 90, and {100,-7} gives 100 because the
// negative override is ignored.
TEST_F(ShellTest, OpenShowsTheSongsTempoOr120AndPublishesIt)
{
    struct Case
    {
        std::int64_t songTempo;
        std::int64_t stored; // 0: no override
        std::int64_t shown;
    };
    int n = 0;
    for (const Case c : {Case{0, 0, 120}, Case{-4, 0, 120}, Case{132, 0, 132}, Case{100, 90, 90},
                         Case{100, -7, 100}}) {
        const QString path = writeScore("t" + std::to_string(n++) + ".gp5",
                                        makeSong("T", c.songTempo, {guitarTrack("G", 2)}));
        // The override is written before opening because opening reads it. It is keyed by the same
        // URI the shell computes.
        if (c.stored != 0)
            prefs.SetString("tempo_overrides",
                            R"({")" + uriOf(path) + R"(":)" + std::to_string(c.stored) + "}");
        clearEvents();
        openViaDialog(path);
        // openViaDialog built the viewer on the first pass. Later passes reuse it, and each open
        // replaces the song.
        TabViewer& tv = viewer();
        EXPECT_EQ(tv.transportBar().tempoEntry()->text().toStdString(), std::to_string(c.shown))
            << c.songTempo;
        EXPECT_TRUE(tv.transportBar().tempoEntry()->isEnabled());
        // The effective BPM, the file.open payload and the song summary all carry the shown tempo.
        // The Song object keeps the file's own Tempo.
        EXPECT_EQ(playback.EffectiveBPM(tv.documents().currentSong().get()), c.shown);
        EXPECT_EQ(tv.documents().currentSong()->Tempo, c.songTempo)
            << "the song itself is unchanged";
        const auto opened = events("file.open");
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(core::find(opened[0].data->at("song").asMap(), "tempo")->asInt(), c.shown);
        EXPECT_EQ(tv.documents().currentSongInfo()->Tempo, c.shown);
    }
}

// Opening publishes render before file.open. render has no payload, and file.open carries only a
// "song" map of six keys.
TEST_F(ShellTest, OpenPublishesRenderThenFileOpenWithSixSongKeys)
{
    TabViewer& tv = viewer();
    openViaDialog(writeScore("a.gp5", makeSong("Song A", 100, {guitarTrack("G", 2)})));
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"render", "file.open"}));
    // The dialog is offered these extensions, each with its leading dot.
    EXPECT_EQ(dialogs.offeredExtensions,
              (QStringList{".gp", ".gp3", ".gp4", ".gp5", ".gp6", ".gp7", ".gpx"}));
    EXPECT_EQ(events("render")[0].data, nullptr);
    const core::EventData payload = events("file.open")[0].data;
    ASSERT_NE(payload, nullptr);
    ASSERT_EQ(payload->size(), 1u);
    const core::EventMap& song = payload->at("song").asMap();
    EXPECT_EQ(song, (core::EventMap{{"title", "Song A"},
                                    {"artist", "Artist"},
                                    {"album", "Album"},
                                    {"tempo", std::int64_t{100}},
                                    {"time_signature", "4/4"},
                                    {"key_signature", "C major"}}));
    EXPECT_EQ(tv.window()->windowTitle(), "Corvanta Tab Reader - a.gp5");
    EXPECT_TRUE(dialogs.errors.empty());

    // Closing publishes file.close then render, both without payload, and resets the title, song,
    // URI, pages, summary, tempo entry and Play.
    clearEvents();
    tv.documents().closeFile();
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"file.close", "render"}));
    EXPECT_EQ(events("file.close")[0].data, nullptr);
    EXPECT_EQ(events("render")[0].data, nullptr);
    EXPECT_EQ(tv.window()->windowTitle(), "Corvanta Tab Reader");
    EXPECT_EQ(tv.documents().currentSong(), nullptr);
    EXPECT_EQ(tv.documents().currentFileURI(), "");
    EXPECT_EQ(tv.pageContainer()->count(), 0);
    EXPECT_EQ(tv.documents().currentSongInfo(), nullptr);
    EXPECT_EQ(tv.transportBar().tempoEntry()->text(), "---");
    EXPECT_FALSE(tv.transportBar().playButton()->isEnabled());
}

// Closing with nothing open still publishes both events and shows no error.
TEST_F(ShellTest, CloseWithNothingOpenOnlyPublishes)
{
    TabViewer& tv = viewer();
    tv.documents().closeFile();
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"file.close", "render"}));
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_EQ(tv.pageContainer()->count(), 0);
    EXPECT_FALSE(tv.transportBar().playButton()->isEnabled());
    EXPECT_EQ(tv.transportBar().tempoEntry()->text(), "---");

    // A view change with no song still publishes render but builds no page.
    clearEvents();
    findAction(tv.viewSettings().menu(), "Multipage")->trigger();
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"render"}));
    EXPECT_EQ(tv.pageContainer()->count(), 0);
}

// A parse failure shows one error with the reader's text after "failed to parse GP file: " and
// publishes nothing. The song, pages, title and URI stay, yet last_file becomes the bad file.
TEST_F(ShellTest, FailedParseKeepsThePreviousSongButBecomesTheLastFile)
{
    TabViewer& tv = viewer();
    const QString good = writeScore("good.gp5", makeSong("Good", 100, {guitarTrack("G", 2)}));
    openViaDialog(good);
    const song::SongPtr before = tv.documents().currentSong();
    clearEvents();

    const QString bad = writeBadScore("bad.gp5");
    openViaDialog(bad);
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(dialogs.errors[0],
              "failed to parse GP file: unsupported GP format (only GP3, GP4, GP5 supported)");
    EXPECT_EQ(tv.documents().currentSong(), before);
    EXPECT_EQ(tv.pages().staffWidgets().size(), 1u);
    EXPECT_TRUE(eventNames().empty());
    EXPECT_EQ(prefs.String("last_file", ""), uriOf(bad));
    EXPECT_TRUE(tv.documents().reopenLastAction()->isEnabled());
    // Tempo changes still belong to the song on screen.
    EXPECT_EQ(tv.documents().currentFileURI(), uriOf(good));
    EXPECT_EQ(tv.window()->windowTitle(), "Corvanta Tab Reader - good.gp5");
}

// A large score is read on a worker: the window says it is busy and keeps the old song until the
// new one is ready; a newer open made meanwhile wins over a slow one.
TEST_F(ShellTest, LargeScoresAreReadOffTheWindowWhileTheOldSongStays)
{
    // Scores over kSyncParseLimit bytes are parsed on a worker. writeScore pads the key with
    // spaces to the asked size, and the fake reader finds it by that padded key.
    TabViewer& tv = viewer();
    // One byte over the limit is the smallest size that takes the worker path.
    const std::size_t big = Documents::kSyncParseLimit + 1;
    openViaDialog(writeScore("small.gp5", makeSong("Small", 100, {guitarTrack("G", 2)})));
    ASSERT_EQ(tv.documents().currentSong()->Title, "Small") << "small files open at once";
    clearEvents();

    openViaDialog(writeScore("big.gp5", makeSong("Big", 100, {guitarTrack("G", 3)}), big));
    EXPECT_EQ(tv.documents().currentSong()->Title, "Small");
    EXPECT_EQ(tv.window()->statusBar()->currentMessage(), QString::fromUtf8("Opening big.gp5…"));
    // While the worker reads, a status message names the file and an override cursor is set. Both
    // clear once the new song replaces the old one.
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return tv.documents().currentSong()->Title == "Big"; }));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(tv.window()->statusBar()->currentMessage(), "");
    EXPECT_EQ(events("file.open").size(), 1u);

    // slow goes to the worker, then quick, being small, opens at once and becomes current. When
    // slow's result arrives later it is dropped.
    openViaDialog(writeScore("slow.gp5", makeSong("Slow", 100, {guitarTrack("G", 1)}), big));
    openViaDialog(writeScore("quick.gp5", makeSong("Quick", 100, {guitarTrack("G", 1)})));
    EXPECT_EQ(tv.documents().currentSong()->Title, "Quick");
    // Pumps the full two seconds and ignores the false result, giving slow's read time to come
    // back.
    pumpUntil([] { return false; }); // let the slow read finish and be dropped
    EXPECT_EQ(tv.documents().currentSong()->Title, "Quick");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // These big unreadable bytes fail on the worker. The error reaches the dialog only through the
    // UI queue, so it is pumped for.
    openViaDialog(writeFile("broken.gp5", std::string(big, 'x')));
    ASSERT_TRUE(pumpUntil([&] { return !dialogs.errors.empty(); }));
    EXPECT_EQ(tv.documents().currentSong()->Title, "Quick") << "a failed read keeps the old song";
}

// A damaged file shows its readable part; the status area says what is missing until a file that
// read whole replaces it or the file is closed.
TEST_F(ShellTest, ReadWarningOfADamagedFileShowsInTheStatusArea)
{
    // A damaged song still shows its staff, and its ReadWarning goes to the status bar until a
    // whole file or a close clears it.
    TabViewer& tv = viewer();
    song::Song damaged = makeSong("Cut", 100, {guitarTrack("G", 4)});
    damaged.ReadWarning = "the file ends early: measures 3… are missing";
    openViaDialog(writeScore("cut.gp5", damaged));
    EXPECT_EQ(tv.pages().staffWidgets().size(), 1u);
    EXPECT_EQ(tv.window()->statusBar()->currentMessage(),
              QString::fromUtf8("the file ends early: measures 3… are missing"));

    // A file that read whole clears the earlier warning.
    openViaDialog(writeScore("whole.gp5", makeSong("Whole", 100, {guitarTrack("G", 2)})));
    EXPECT_EQ(tv.window()->statusBar()->currentMessage(), "");

    openViaDialog(writeScore("cut2.gp5", damaged));
    tv.documents().closeFile();
    EXPECT_EQ(tv.window()->statusBar()->currentMessage(), "");
}

TEST_F(ShellTest, UnreadableFileIsReportedAndChangesNothingElse)
{
    TabViewer& tv = viewer();
    // A folder cannot be read as a file, so the read error comes before any parse and no song is
    // set.
    const QString folder = QDir::tempPath();
    openViaDialog(folder);
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(dialogs.errors[0].rfind("failed to read file: ", 0), 0u) << dialogs.errors[0];
    EXPECT_EQ(tv.documents().currentSong(), nullptr);

    // A Failed dialog shows its own message. A Cancelled one adds no error and leaves last_file
    // unchanged.
    dialogs.answers.push_back({FileChoice::Outcome::Failed, {}, "dialog broke"});
    tv.documents().openFile();
    EXPECT_EQ(dialogs.errors.back(), "dialog broke");
    // This is read after the failed dialog, so the cancel below must leave exactly this value.
    const std::string lastFile = prefs.String("last_file", "");
    dialogs.answers.push_back({FileChoice::Outcome::Cancelled, {}, {}});
    tv.documents().openFile();
    EXPECT_EQ(dialogs.errors.size(), 2u);
    EXPECT_EQ(prefs.String("last_file", ""), lastFile);
}

TEST_F(ShellTest, ReopenLastFileFailures)
{
    struct Case
    {
        const char* stored;
        const char* message; // prefix of the message
    };
    // Empty gives an information, not an error. Texts that are not file URIs fail to parse. A file
    // URI to nothing and an https URI fail to open.
    const Case cases[] = {
        {"", "Reopen Last File / No file has been opened yet."},
        {"http://[::1", "could not parse saved file path: "},
        {"just/a/path.gp5", "could not parse saved file path: "},
        {"file:///nonexistent/dir/x.gp5", "could not open last file: "},
        {"https://example.org/x.gp5", "could not open last file: "},
    };
    TabViewer& tv = viewer();
    for (const Case& c : cases) {
        dialogs.errors.clear();
        dialogs.infos.clear();
        prefs.SetString("last_file", c.stored);
        tv.documents().reopenLastFile();
        // Both lists are cleared each pass, so this picks the one list the case should fill and
        // checks it got exactly one message.
        const auto& shown = std::string(c.stored).empty() ? dialogs.infos : dialogs.errors;
        ASSERT_EQ(shown.size(), 1u) << c.stored;
        EXPECT_EQ(shown[0].rfind(c.message, 0), 0u) << shown[0];
        EXPECT_EQ(tv.documents().currentSong(), nullptr);
    }
}

// The dialog, Reopen and a plugin open all end with the same URI. A path with "." and ".." is
// normalised to the dialog's form.
TEST_F(ShellTest, TheSameFileHasTheSameUriWhicheverWayItIsOpened)
{
    TabViewer& tv = viewer();
    const QString path = writeScore("same.gp5", makeSong("S", 100, {guitarTrack("G", 2)}));
    openViaDialog(path);
    const std::string fromDialog = tv.documents().currentFileURI();
    EXPECT_EQ(fromDialog, uriOf(path));
    EXPECT_EQ(prefs.String("last_file", ""), fromDialog);

    tv.documents().closeFile();
    tv.documents().reopenLastFile();
    EXPECT_EQ(tv.documents().currentFileURI(), fromDialog);
    ASSERT_NE(tv.documents().currentSong(), nullptr);

    tv.documents().closeFile();
    const QFileInfo info(path);
    // <dir>/./../<dirname>/same.gp5 names the same file by a detour.
    const QString roundabout = info.absolutePath() + "/./../" + info.dir().dirName() + "/same.gp5";
    ASSERT_TRUE(tv.documents().openFileForPlugins(roundabout.toStdString()).ok());
    EXPECT_EQ(tv.documents().currentFileURI(), fromDialog);
}

// A plugin open of a missing file returns a status starting "open_file: " without a dialog. A
// successful plugin open does not write last_file.
TEST_F(ShellTest, PluginOpenDoesNotTouchTheLastFile)
{
    TabViewer& tv = viewer();
    const core::Status missing = tv.documents().openFileForPlugins("/nonexistent/x.gp5");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().text().rfind("open_file: ", 0), 0u) << missing.error().text();
    EXPECT_TRUE(dialogs.errors.empty());

    const QString path = writeScore("p.gp5", makeSong("P", 100, {guitarTrack("G", 2)}));
    ASSERT_TRUE(tv.documents().openFileForPlugins(path.toStdString()).ok());
    EXPECT_NE(tv.documents().currentSong(), nullptr);
    EXPECT_EQ(prefs.String("last_file", "none"), "none");
    EXPECT_FALSE(tv.documents().reopenLastAction()->isEnabled());

    // A file it cannot parse is reported by the shell, not returned to the plugin.
    const QString bad = writeBadScore("pbad.gp5");
    // ok() is true because a parse failure after a successful read is shown by the shell's error
    // dialog.
    EXPECT_TRUE(tv.documents().openFileForPlugins(bad.toStdString()).ok());
    EXPECT_EQ(dialogs.errors.size(), 1u);
}

// Dropping a file opens it the way File > Open does, setting the song, last_file and Reopen.
TEST_F(ShellTest, DroppingAFileOpensItLikeFileOpen)
{
    TabViewer& tv = viewer();
    const QString path = writeScore("drop.gp5", makeSong("D", 100, {guitarTrack("G", 2)}));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    // Qt delivers a drop to the widget that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The drop reaches the window only after it has accepted the drag enter.
    QApplication::sendEvent(tv.window(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tv.window(), &drop);
    ASSERT_NE(tv.documents().currentSong(), nullptr);
    EXPECT_EQ(tv.documents().currentSong()->Title, "D");
    EXPECT_EQ(prefs.String("last_file", ""), uriOf(path));
    EXPECT_TRUE(tv.documents().reopenLastAction()->isEnabled());
}

// No summary exists before a file is open. Afterwards it lists every track in file order with MIDI
// tunings, and a tempo of 0 shows as 120.
TEST_F(ShellTest, SongInfoListsEveryTrackInOrder)
{
    TabViewer& tv = viewer();
    EXPECT_EQ(tv.documents().currentSongInfo(), nullptr);
    song::Track bass = guitarTrack("Bass", 1);
    bass.Tuning = {"G2", "D2", "A1", "E1"};
    bass.TuningMIDI = {43, 38, 33, 28};
    // Rhythm has zero measures but still gets a name and a standard tuning in the summary.
    song::Song s = makeSong("Three", 0, {guitarTrack("Lead", 1), bass, guitarTrack("Rhythm", 0)});
    s.Subtitle = "Sub";
    openViaDialog(writeScore("three.gp5", s));
    const auto info = tv.documents().currentSongInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Title, "Three");
    EXPECT_EQ(info->Subtitle, "Sub");
    EXPECT_EQ(info->Tempo, 120);
    EXPECT_EQ(info->TrackNames, (std::vector<std::string>{"Lead", "Bass", "Rhythm"}));
    EXPECT_EQ(info->TrackTunings,
              (std::vector<std::vector<std::int64_t>>{
                  song::standardTuningMIDI(), {43, 38, 33, 28}, song::standardTuningMIDI()}));
    EXPECT_EQ(tv.documents().currentSongInfo(), info)
        << "one shared summary while song and tempo stay";
}

// With the header off, two tracks give four widgets: heading A, staff A, heading B, and a
// placeholder label for the measure-less B. Only A's staff counts among staffWidgets.
TEST_F(ShellTest, SinglePageHoldsHeadingsAndStavesInTrackOrder)
{
    prefs.SetBool("show_header", false);
    TabViewer& tv = viewer();
    openViaDialog(
        writeScore("two.gp5", makeSong("Two", 100, {guitarTrack("A", 3), guitarTrack("B", 0)})));
    ASSERT_EQ(tv.pages().staffWidgets().size(), 1u);
    auto* scroll = tv.pageContainer()->currentWidget()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    const std::vector<QWidget*> items = layoutWidgets(scroll->widget()->layout());
    // The expected count is 4, the two headings plus one staff and one label.
    ASSERT_EQ(items.size(), 4u);
    // Each heading is a row: the heading text with the track's Mute and Solo toggles.
    auto* heading = items[0]->findChild<QLabel*>();
    ASSERT_NE(heading, nullptr);
    EXPECT_TRUE(heading->text().contains("Track 1: A"));
    EXPECT_EQ(items[1], tv.pages().staffWidgets()[0]);
    ASSERT_NE(items[2]->findChild<QLabel*>(), nullptr);
    EXPECT_TRUE(items[2]->findChild<QLabel*>()->text().contains("Track 2: B"));
    // Finds Track 2's Mute among the row's tool buttons by its text.
    QToolButton* mute = nullptr;
    for (auto* b : items[2]->findChildren<QToolButton*>())
        if (b->text() == "Mute")
            mute = b;
    ASSERT_NE(mute, nullptr);
    // Track 2's Mute silences index 1 only and stores Muted {false, true} for this file. A second
    // click makes it audible again.
    mute->click();
    EXPECT_FALSE(playback.Mix().Audible(1));
    EXPECT_TRUE(playback.Mix().Audible(0));
    EXPECT_EQ(loadTrackToggles(prefs, tv.documents().currentFileURI()).Muted,
              (std::vector<bool>{false, true}))
        << "stored for the file, like its tempo";
    mute->click();
    EXPECT_TRUE(playback.Mix().Audible(1));
    EXPECT_EQ(qobject_cast<QLabel*>(items[3])->text(),
              "No tablature data available for this track");

    // Turning the header on rebuilds the page with the header first, making five widgets.
    findAction(tv.viewSettings().menu(), "Show Header")->trigger();
    scroll = tv.pageContainer()->currentWidget()->findChild<QScrollArea*>();
    const std::vector<QWidget*> withHeader = layoutWidgets(scroll->widget()->layout());
    ASSERT_EQ(withHeader.size(), 5u);
    // The header is set in the application's font, the title first and largest.
    EXPECT_EQ(withHeader[0]->objectName(), "songHeader");
    const auto lines = withHeader[0]->findChildren<QLabel*>();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0]->text(), "Two");
    EXPECT_TRUE(lines[0]->font().bold());
    EXPECT_GT(lines[0]->font().pointSizeF(), lines[1]->font().pointSizeF());
}

// Pages hold as many rows of four measures as fit in the height the window gives them, and
// never cut a staff off; a window too short for one row still gets one row a page.
TEST_F(ShellTest, MultiPageSplitFitsThePagesIntoTheWindow)
{
    // At two heights, the ranges must tile all 40 measures in order and each staff's bottom must
    // lie within its page.
    prefs.SetString("view_mode", "Multipage");
    TabViewer& tv = viewer();
    // The window is shown so that resizes apply and widgets get real heights. pumpUntil waits for
    // each resize to land.
    tv.window()->show();
    openViaDialog(writeScore("long.gp5", makeSong("L", 100, {guitarTrack("G", 40)})));
    for (int height : {900, 1400}) {
        tv.window()->resize(1200, height);
        ASSERT_TRUE(pumpUntil([&] { return tv.window()->height() == height; }));
        // refresh rebuilds the pages for the new height. The wait ends once the last staff has a
        // laid-out height.
        tv.refresh();
        ASSERT_TRUE(pumpUntil([&] { return tv.pages().staffWidgets().back()->height() > 0; }));
        const auto ranges = staffRanges(tv);
        ASSERT_GE(ranges.size(), 2u);
        int next = 0;
        // Each offset must equal the sum of the counts before it, and the sum must reach 40.
        for (const auto& [offset, count] : ranges) {
            EXPECT_EQ(offset, next);
            next += count;
        }
        EXPECT_EQ(next, 40);
        for (const view::TabStaff* staff : tv.pages().staffWidgets()) {
            const QWidget* page = staff->parentWidget();
            // The staff's bottom edge, mapped into page coordinates, must not pass the page's
            // height.
            EXPECT_LE(staff->mapTo(page, QPoint(0, staff->height())).y(), page->height())
                << "window height " << height << ", staff at measure " << staff->MeasureOffset;
        }
    }

    // At 300 high not even one row fits, yet every page still gets exactly one system.
    tv.window()->resize(1200, 300);
    ASSERT_TRUE(pumpUntil([&] { return tv.window()->height() == 300; }));
    tv.refresh();
    // One line of the staff on every page.
    ASSERT_GE(tv.pages().staffWidgets().size(), 2u);
    for (const view::TabStaff* staff : tv.pages().staffWidgets()) {
        // Lays the staff's measures out again at the page width less 16 and counts the systems it
        // needs.
        const view::StaffLayout layout(staff->Measures, view::stringLines(staff->Tuning),
                                       static_cast<double>(tv.viewSettings().pageWidth()) - 16);
        EXPECT_EQ(layout.numSystems(), 1) << "staff at measure " << staff->MeasureOffset;
    }
}

// Maximising the window (or making it smaller) splits the pages again for the new height,
// without any other action; a change of width alone keeps them.
TEST_F(ShellTest, MultiPageFollowsTheWindowsHeight)
{
    prefs.SetString("view_mode", "Multipage");
    // Only the window's height re-splits the pages. No refresh is called here, so the split
    // follows resizes alone.
    TabViewer& tv = viewer();
    tv.window()->resize(1200, 700);
    tv.window()->show();
    ASSERT_TRUE(pumpUntil([&] { return tv.window()->height() == 700; }));
    openViaDialog(writeScore("long.gp5", makeSong("L", 100, {guitarTrack("G", 40)})));
    ASSERT_TRUE(pumpUntil([&] { return !tv.pages().staffWidgets().empty(); }));
    const std::size_t shortPages = tv.pages().staffWidgets().size();

    // A width-only change is given 400 ms to settle and must keep the page count.
    tv.window()->resize(1300, 700);
    QElapsedTimer settle;
    settle.start();
    pumpUntil([&] { return settle.elapsed() > 400; });
    EXPECT_EQ(tv.pages().staffWidgets().size(), shortPages);

    // A taller window fits more rows per page, so there are fewer pages. Going back to 700
    // restores the first count.
    tv.window()->resize(1300, 1400);
    ASSERT_TRUE(pumpUntil([&] { return tv.pages().staffWidgets().size() < shortPages; }))
        << "still " << shortPages << " pages after the window grew";
    const std::size_t tallPages = tv.pages().staffWidgets().size();
    tv.window()->resize(1300, 700);
    ASSERT_TRUE(pumpUntil([&] { return tv.pages().staffWidgets().size() > tallPages; }));
    EXPECT_EQ(tv.pages().staffWidgets().size(), shortPages);
}

// With the start at measure 20, beat 1, only the staff whose range holds 20 marks it, at local
// index 20 - offset. Every other staff keeps SelectedMeasure -1.
TEST_F(ShellTest, StartPositionIsMarkedOnlyOnThePageThatHoldsIt)
{
    prefs.SetString("view_mode", "Multipage");
    TabViewer& tv = viewer();
    openViaDialog(writeScore("long.gp5", makeSong("L", 100, {guitarTrack("G", 40)})));
    tv.transportBar().setStartPosition(20, 1);
    tv.refresh(); // the rebuilt pages show the chosen position
    ASSERT_GE(tv.pages().staffWidgets().size(), 3u);
    int marked = 0;
    for (const view::TabStaff* staff : tv.pages().staffWidgets()) {
        const int offset = staff->MeasureOffset;
        const int count = static_cast<int>(staff->Measures.size());
        // Half-open test: offset ≤ 20 < offset + count. For example, offset 16 with count 8 holds
        // measure 20 at index 4.
        if (offset <= 20 && 20 < offset + count) {
            EXPECT_EQ(staff->SelectedMeasure, 20 - offset);
            EXPECT_EQ(staff->SelectedBeat, 1);
            EXPECT_NE(offset, 0) << "not on the first page";
            ++marked;
        } else {
            EXPECT_EQ(staff->SelectedMeasure, -1) << "page at " << offset;
        }
    }
    EXPECT_EQ(marked, 1);
}

// Show Rhythm is on by default and is stored as show_rhythm. The rebuilt staff picks up the new
// value.
TEST_F(ShellTest, ShowRhythmIsRememberedAndReachesTheStaves)
{
    TabViewer& tv = viewer();
    openViaDialog(writeScore("r.gp5", makeSong("R", 100, {guitarTrack("G", 3)})));
    ASSERT_EQ(tv.pages().staffWidgets().size(), 1u);
    EXPECT_TRUE(tv.pages().staffWidgets()[0]->ShowRhythm);
    findAction(tv.viewSettings().menu(), "Show Rhythm")->trigger();
    EXPECT_FALSE(prefs.Bool("show_rhythm", true));
    EXPECT_FALSE(findAction(tv.viewSettings().menu(), "Show Rhythm")->isChecked());
    ASSERT_EQ(tv.pages().staffWidgets().size(), 1u);
    EXPECT_FALSE(tv.pages().staffWidgets()[0]->ShowRhythm) << "the view is rebuilt without it";
}

// Multipage with no tracks and the header on gives one scroll page holding only the header.
TEST_F(ShellTest, MultiPageWithoutTracks)
{
    prefs.SetString("view_mode", "Multipage");
    TabViewer& tv = viewer();
    openViaDialog(writeScore("none.gp5", makeSong("N", 100, {})));
    auto* scroll = qobject_cast<QScrollArea*>(tv.pageContainer()->currentWidget());
    ASSERT_NE(scroll, nullptr) << "the header page alone";
    EXPECT_EQ(scroll->widget()->layout()->count(), 1);

    // With the header off, the current page is a plain widget with an empty layout, not a scroll
    // area.
    findAction(tv.viewSettings().menu(), "Show Header")->trigger();
    QWidget* empty = tv.pageContainer()->currentWidget();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(qobject_cast<QScrollArea*>(empty), nullptr);
    EXPECT_EQ(empty->layout()->count(), 0);
}

// A track with no measures still gets one page, holding its heading and the "No tablature data
// available" label.
TEST_F(ShellTest, MultiPageTrackWithoutMeasuresGetsOnePage)
{
    prefs.SetString("view_mode", "Multipage");
    prefs.SetBool("show_header", false);
    TabViewer& tv = viewer();
    openViaDialog(writeScore("e.gp5", makeSong("E", 100, {guitarTrack("Empty", 0)})));
    auto* scroll = qobject_cast<QScrollArea*>(tv.pageContainer()->currentWidget());
    ASSERT_NE(scroll, nullptr);
    ASSERT_EQ(scroll->widget()->layout()->count(), 1);
    QWidget* page = scroll->widget()->layout()->itemAt(0)->widget();
    const std::vector<QWidget*> items = layoutWidgets(page->layout());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(qobject_cast<QLabel*>(items[1])->text(), "No tablature data available");
}

// Notices set on the viewer are handed to the About dialog call; RecordingDialogs only stores
// them.
TEST_F(ShellTest, AboutDialogShowsVersionAndNotices)
{
    TabViewer& tv = viewer();
    tv.setThirdPartyNotices({{"Piano SoundFont", "Licence text here."}});
    findAction(tv.helpMenu(), "About")->trigger();
    ASSERT_EQ(dialogs.aboutShown.size(), 1u);
    ASSERT_EQ(dialogs.aboutShown[0].size(), 1u);

    // The real dialog is built from the recorded notices to check its title, size, version, notice
    // text and Close button. The unique_ptr deletes it at the end.
    std::unique_ptr<QDialog> about(buildAboutDialog(tv.window(), dialogs.aboutShown[0]));
    EXPECT_EQ(about->windowTitle(), "About Corvanta");
    EXPECT_EQ(about->size(), QSize(600, 480));
    auto* title = about->findChild<QLabel*>("aboutTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Corvanta  v1.0.5");
    EXPECT_TRUE(title->font().bold());
    auto* notices = about->findChild<QTextBrowser*>("aboutNotices");
    ASSERT_NE(notices, nullptr);
    EXPECT_TRUE(notices->toPlainText().contains("Piano SoundFont"));
    EXPECT_TRUE(notices->toPlainText().contains("Licence text here."));
    auto* close = about->findChild<QPushButton*>("aboutClose");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), "Close");
}

} // namespace
} // namespace corvanta::app::testing
