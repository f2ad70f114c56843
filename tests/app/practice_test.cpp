// Practising a part through the real window: the track list and what follows it, the mend of
// opening a file during playback, Open Recent, the Playback menu's keys and the loop.
#include "shell/track_choice.h"
#include "shell_fixture.h"
#include "view/tab_staff.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <thread>

namespace corvanta::app::testing {
namespace {

// Fixture helpers: a song with two guitar tracks, the track indices the pages show, a beat event
// sent from another thread, and a menu read together with its shortcut keys.
class PracticeTest : public ShellTest
{
protected:
    song::Song twoTracks(std::size_t measures = 8)
    {
        // Both tracks get the same number of measures, so their beats line up in time.
        return makeSong("S", 100, {guitarTrack("Lead", measures), guitarTrack("Rhythm", measures)});
    }

    static std::vector<std::int64_t> tracksOnShow(const TabViewer& tv)
    {
        return tv.pages().staffTracks();
    }

    void publishBeatFromWorker(std::int64_t measure, std::int64_t beat)
    {
        // The beat event is emitted on a separate thread that is joined at once. Tests then pump
        // events until the staff shows the beat.
        std::thread worker([this, measure, beat] {
            bus.Emit("beat.in_measure",
                     core::makeEventData({{"measure", measure}, {"beat_in_measure", beat}}));
        });
        worker.join();
    }

    static std::vector<std::string> menuWithKeys(const QMenu* menu)
    {
        std::vector<std::string> out;
        for (const QAction* a : menu->actions()) {
            if (a->isSeparator()) {
                out.push_back("—");
                continue;
            }
            std::string item = a->text().toStdString();
            // The shortcut follows the text in brackets, e.g. "Loop [L]"; an item without one
            // shows just its text.
            if (!a->shortcut().isEmpty())
                item += " [" + a->shortcut().toString().toStdString() + "]";
            out.push_back(item);
        }
        return out;
    }
};

TEST_F(PracticeTest, ChosenTrackIsShownAloneAndRememberedForTheFile)
{
    TabViewer& tv = viewer();
    const QString first = writeScore("two.gp5", twoTracks());
    const QString other = writeScore("other.gp5", twoTracks());
    openViaDialog(first);
    QComboBox* list = tv.practiceBar().trackList();
    // The list has All tracks first, then one row per track, numbered from 1 and followed by its
    // name.
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->itemText(0).toStdString(), "All tracks");
    EXPECT_EQ(list->itemText(2).toStdString(), "2. Rhythm");
    EXPECT_EQ(tracksOnShow(tv), (std::vector<std::int64_t>{0, 1}));

    // Row 2 shows track index 1 alone and makes it the followed track.
    list->setCurrentIndex(2);
    EXPECT_EQ(tracksOnShow(tv), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(tv.pages().tracks().Followed(), 1);

    // Another file starts with all tracks; the first comes back with its choice.
    openViaDialog(other);
    EXPECT_EQ(tracksOnShow(tv), (std::vector<std::int64_t>{0, 1}));
    EXPECT_EQ(list->currentIndex(), 0);
    // The choice is stored per file, keyed by the file's URL, which is how LoadTrackChoice reads
    // it below.
    openViaDialog(first);
    EXPECT_EQ(tracksOnShow(tv), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(list->currentIndex(), 2);

    // Up goes back to the first track, and is remembered too.
    tv.practiceBar().stepTrack(-1);
    EXPECT_EQ(tracksOnShow(tv), (std::vector<std::int64_t>{0}));
    // The stored value is the track index 0, not the list row 1.
    EXPECT_EQ(shell::LoadTrackChoice(prefs, QUrl::fromLocalFile(first).toString().toStdString()),
              0);
}

// In the all-tracks view the view follows the track last clicked, not the first one.
TEST_F(PracticeTest, HighlightAndScrollingFollowTheClickedTrack)
{
    TabViewer& tv = viewer();
    // 120 measures make the page tall enough to scroll, and pumpUntil waits until the scroll bar
    // has a range.
    openViaDialog(writeScore("long.gp5", twoTracks(120)));
    tv.window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tv.window()));
    auto* scroll = tv.pageContainer()->currentWidget()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return scroll->verticalScrollBar()->maximum() > 0; }));
    view::TabStaff* second = tv.pages().staffWidgets()[1];

    // A click on the second track's first beat.
    const view::BeatHit hit = second->beatAt(60, 60);
    ASSERT_TRUE(hit.found);
    second->Tapped(QPointF(60, 60));
    EXPECT_EQ(tv.pages().tracks().Followed(), 1);

    // The event's measure 10 is counted from 1, while the staff's ActiveMeasure counts from zero,
    // hence 9.
    publishBeatFromWorker(10, 1);
    ASSERT_TRUE(pumpUntil([&] { return second->ActiveMeasure == 9; }));
    const QPoint line = second->mapTo(scroll->widget(), QPoint(0, (9 / 4) * (182 + 28)));
    const int shownFrom = scroll->verticalScrollBar()->value();
    EXPECT_GE(line.y(), shownFrom);
    // In the upper part of the view, so that the coming bars are in sight.
    EXPECT_LE(line.y(), shownFrom + scroll->viewport()->height() / 2);
}

TEST_F(PracticeTest, OpeningAFileDuringPlaybackStopsItAndContinueIsGone)
{
    TabViewer& tv = viewer();
    openViaDialog(writeScore("a.gp5", twoTracks()));
    // Playback runs from (3, 2) so there is a position to lose when the next file opens.
    tv.transportBar().setStartPosition(3, 2);
    tv.transportBar().play();
    ASSERT_TRUE(playback.Running());

    openViaDialog(writeScore("b.gp5", twoTracks()));
    EXPECT_FALSE(playback.Running());
    // The stop point is reset to a default Position, so the transport is Ready and offers no
    // Continue.
    EXPECT_EQ(playback.StoppedAt(), playback::Position{});
    EXPECT_EQ(tv.transportBar().state(), shell::TransportState::Ready);
    EXPECT_TRUE(tv.transportBar().continueButton()->isHidden());
    // Every staff of the new file shows no active measure.
    for (const view::TabStaff* s : tv.pages().staffWidgets())
        EXPECT_EQ(s->ActiveMeasure, -1);

    // Events are cleared so that only the next play's start event is counted.
    clearEvents();
    tv.transportBar().play();
    const auto starts = events("playback.start");
    ASSERT_EQ(starts.size(), 1u);
    // Counted from 1: the first measure, not where the old song was.
    EXPECT_EQ(starts[0].data->at("start_measure").asInt(), 1);
    tv.transportBar().stopPressed();
}

TEST_F(PracticeTest, OpenRecentListsTheLastFilesAndDropsOneThatIsGone)
{
    TabViewer& tv = viewer();
    // Opening a, then b, then a again lists a first and b second, each file once, most recent
    // first.
    const QString a = writeScore("a.gp5", twoTracks());
    const QString b = writeScore("b.gp5", twoTracks());
    openViaDialog(a);
    openViaDialog(b);
    openViaDialog(a);
    QMenu* recent = tv.documents().recentMenu();
    std::vector<std::string> items;
    for (const QAction* act : recent->actions())
        items.push_back(act->text().toStdString());
    EXPECT_EQ(items, (std::vector<std::string>{a.toStdString(), b.toStdString()}));

    ASSERT_TRUE(QFile::remove(b));
    // The second item is b, now deleted. Triggering it shows an info and drops b both from the
    // menu and from the stored recent_files, leaving only a.
    recent->actions()[1]->trigger();
    ASSERT_EQ(dialogs.infos.size(), 1u);
    EXPECT_EQ(dialogs.infos[0], "Open Recent / This file is no longer there and was removed from "
                                "Open Recent:\n" +
                                    b.toStdString());
    EXPECT_EQ(recent->actions().size(), 1);
    EXPECT_EQ(prefs.String("recent_files", ""), a.toStdString());
}

TEST_F(PracticeTest, PlaybackMenuListsEveryKeyAndTheKeysWork)
{
    TabViewer& tv = viewer();
    // The menu is read before any file is open, with each shortcut written after its item.
    EXPECT_EQ(menuWithKeys(tv.practiceBar().menu()),
              (std::vector<std::string>{"Play/Stop [Space]",
                                        "—",
                                        "Loop [L]",
                                        "Count-In",
                                        "Speed Trainer",
                                        "—",
                                        "Tempo Up [+]",
                                        "Tempo Down [-]",
                                        "—",
                                        "Previous Beat [Left]",
                                        "Next Beat [Right]",
                                        "Previous Measure [Ctrl+Left]",
                                        "Next Measure [Ctrl+Right]",
                                        "First Beat [Home]",
                                        "Last Beat [End]",
                                        "—",
                                        "Previous Track [Up]",
                                        "Next Track [Down]",
                                        "—",
                                        "Choose SoundFont…",
                                        "Use Default SoundFont"}));

    openViaDialog(writeScore("a.gp5", twoTracks(3)));
    tv.window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tv.window()));
    struct Key
    {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        playback::Position expected;
    };
    // The keys act in sequence, each from where the last one left. Positions are zero-based
    // (measure, beat), and with three measures End lands on (2, 3).
    for (const Key& k : std::vector<Key>{{Qt::Key_Right, Qt::NoModifier, {0, 0}},
                                         {Qt::Key_Right, Qt::NoModifier, {0, 1}},
                                         {Qt::Key_Right, Qt::ControlModifier, {1, 0}},
                                         {Qt::Key_End, Qt::NoModifier, {2, 3}},
                                         {Qt::Key_Left, Qt::NoModifier, {2, 2}},
                                         {Qt::Key_Home, Qt::NoModifier, {0, 0}}}) {
        QTest::keyClick(tv.window(), k.key, k.mods);
        EXPECT_EQ(tv.transportBar().startPosition(), k.expected);
    }

    // L loops the measure of the start position; L again ends the loop.
    QTest::keyClick(tv.window(), Qt::Key_Right, Qt::ControlModifier);
    // Ctrl+Right from (0, 0) moves to measure 1, so L loops from (1, 0) to (1, -1) and checks the
    // menu's Loop item.
    QTest::keyClick(tv.window(), Qt::Key_L);
    EXPECT_EQ(playback.Loop(), (playback::LoopRange{{1, 0}, {1, -1}}));
    EXPECT_TRUE(tv.practiceBar().loopAction()->isChecked());
    QTest::keyClick(tv.window(), Qt::Key_L);
    EXPECT_EQ(playback.Loop(), std::nullopt);

    // + and - change the tempo by one.
    QTest::keyClick(tv.window(), Qt::Key_Plus);
    // EffectiveBPM is taken for the current song: one + gives 101, and two - from there give 99.
    EXPECT_EQ(playback.EffectiveBPM(tv.documents().currentSong().get()), 101);
    QTest::keyClick(tv.window(), Qt::Key_Minus);
    QTest::keyClick(tv.window(), Qt::Key_Minus);
    EXPECT_EQ(playback.EffectiveBPM(tv.documents().currentSong().get()), 99);
}

TEST_F(PracticeTest, ShiftClickChoosesThePassageTheLoopPlays)
{
    TabViewer& tv = viewer();
    openViaDialog(writeScore("a.gp5", twoTracks(8)));
    tv.window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tv.window()));
    view::TabStaff* staff = tv.pages().staffWidgets()[0];
    const QPoint from(60, 60);
    // Two fifths of the width is expected to land in a later measure, which is asserted before any
    // click.
    const QPoint to(staff->width() * 2 / 5, 60);
    const view::BeatHit a = staff->beatAt(from.x(), from.y());
    const view::BeatHit b = staff->beatAt(to.x(), to.y());
    ASSERT_TRUE(a.found && b.found);
    ASSERT_NE(a.measure, b.measure);

    // A plain click and then a shift-click: the passage spans the two beats while the start stays
    // at the plain click.
    QTest::mouseClick(staff, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseClick(staff, Qt::LeftButton, Qt::ShiftModifier, to);
    const playback::LoopRange passage{{a.measure, a.beat}, {b.measure, b.beat}};
    EXPECT_EQ(tv.practiceBar().practice().Selection(), passage);
    EXPECT_EQ(tv.transportBar().startPosition(), (playback::Position{a.measure, a.beat}))
        << "a shift-click does not move the start";
    // When a passage is chosen, L loops that passage instead of the start position's measure.
    QTest::keyClick(tv.window(), Qt::Key_L);
    EXPECT_EQ(playback.Loop(), passage);
}

TEST_F(PracticeTest, StavesShowThePassageAndTheLoopUntilTheFileCloses)
{
    TabViewer& tv = viewer();
    const QString path = writeScore("a.gp5", twoTracks(8));
    openViaDialog(path);
    tv.window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tv.window()));
    view::TabStaff* staff = tv.pages().staffWidgets()[0];
    const QPoint from(60, 60);
    const QPoint to(staff->width() * 2 / 5, 60);
    const view::BeatHit a = staff->beatAt(from.x(), from.y());
    const view::BeatHit b = staff->beatAt(to.x(), to.y());
    ASSERT_TRUE(a.found && b.found);
    ASSERT_NE(a.measure, b.measure);

    // The passage and loop state a staff shows, gathered into one value so staves can be compared
    // whole.
    struct Marked
    {
        int firstMeasure, firstBeat, lastMeasure, lastBeat;
        bool loop;
        bool operator==(const Marked&) const = default;
    };
    auto marked = [](const view::TabStaff* s) {
        return Marked{s->PassageFirstMeasure, s->PassageFirstBeat, s->PassageLastMeasure,
                      s->PassageLastBeat, s->LoopOn};
    };
    // True only when there are staves and every one shows want. An empty list gives false, so a
    // closed file can never pass as showing none.
    auto everyStaff = [&](const Marked& want) {
        const auto& staves = tv.pages().staffWidgets();
        return !staves.empty() && std::all_of(staves.begin(), staves.end(),
                                              [&](auto* s) { return marked(s) == want; });
    };
    const Marked none{-1, -1, -1, -1, false};
    const Marked passage{a.measure, a.beat, b.measure, b.beat, false};
    Marked looping = passage;
    looping.loop = true;
    EXPECT_TRUE(everyStaff(none));

    QTest::mouseClick(staff, Qt::LeftButton, Qt::NoModifier, from);
    EXPECT_TRUE(everyStaff(none)) << "a plain click chooses no passage";
    QTest::mouseClick(staff, Qt::LeftButton, Qt::ShiftModifier, to);
    EXPECT_TRUE(everyStaff(passage)) << "both tracks' staves show it";
    // The renderer has built drawing segments for the staff that shows the passage.
    EXPECT_FALSE(staff->renderer().Segments().empty());
    QTest::keyClick(tv.window(), Qt::Key_L);
    EXPECT_TRUE(everyStaff(looping));

    // Staves made afresh, for one track alone, show it as well.
    tv.practiceBar().showTrack(1);
    // Staves rebuilt for track 1 alone must still show the loop.
    ASSERT_EQ(tracksOnShow(tv), (std::vector<std::int64_t>{1}));
    EXPECT_TRUE(everyStaff(looping));
    // A second L turns the loop off and keeps the passage.
    QTest::keyClick(tv.window(), Qt::Key_L);
    EXPECT_TRUE(everyStaff(passage)) << "loop off, the passage stays";

    // Closing the file removes the staves and clears the selection, so reopening the same path
    // shows nothing marked.
    tv.documents().closeFile();
    EXPECT_TRUE(tv.pages().staffWidgets().empty());
    EXPECT_EQ(tv.practiceBar().practice().Selection(), std::nullopt);
    openViaDialog(path);
    EXPECT_TRUE(everyStaff(none)) << "the closed file's passage is gone";
}

TEST_F(PracticeTest, DragFromABeatChoosesThePassage)
{
    TabViewer& tv = viewer();
    openViaDialog(writeScore("a.gp5", twoTracks(8)));
    tv.window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tv.window()));
    // On the second track, whose beats map to the first track's at the same moments.
    view::TabStaff* staff = tv.pages().staffWidgets()[1];
    const QPoint from(60, 60);
    const QPoint to(staff->width() * 2 / 5, 60);
    const view::BeatHit a = staff->beatAt(from.x(), from.y());
    const view::BeatHit b = staff->beatAt(to.x(), to.y());
    ASSERT_TRUE(a.found && b.found);

    // A press, a move with the left button held, and a release. The move event is built by hand so
    // that it carries the held button.
    QTest::mousePress(staff, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), staff->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(staff, &move);
    QTest::mouseRelease(staff, Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_EQ(tv.practiceBar().practice().Selection(),
              (playback::LoopRange{{a.measure, a.beat}, {b.measure, b.beat}}));
    // Dragging on the second staff also makes track 1 the followed track.
    EXPECT_EQ(tv.pages().tracks().Followed(), 1);
}

TEST_F(PracticeTest, WindowPlaceIsRememberedAcrossRuns)
{
    {
        // The first viewer lives in its own scope. closeSequence stores the window geometry in
        // prefs under window_geometry.
        TabViewer& tv = viewer();
        tv.window()->resize(900, 700);
        tv.closeSequence();
    }
    EXPECT_FALSE(prefs.String("window_geometry", "").empty());
    // A second viewer is built on the same prefs, with a song loader that always returns an error,
    // since no file is opened.
    TabViewerParts parts{qtApp(),
                         prefs,
                         dialogs,
                         bus,
                         playback,
                         nullptr,
                         qtRunOnUiThread(&qtApp()),
                         [](std::span<const std::uint8_t>) -> core::Result<song::Song> {
                             return core::Error("none");
                         },
                         {}};
    TabViewer again(std::move(parts), LoadSettings(prefs));
    // The new window comes back at the stored 900×700.
    EXPECT_EQ(again.window()->size(), QSize(900, 700));
}

} // namespace
} // namespace corvanta::app::testing
