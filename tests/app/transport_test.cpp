// The transport toolbar, the start position, the playing highlight and the tempo controls,
// driven through the real widgets with a sequencer whose clock the test holds.
#include "shell_fixture.h"
#include "view/tab_staff.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <thread>

namespace corvanta::app::testing {
namespace {

// A snapshot of six toolbar properties, compared as a whole so that a failed EXPECT_EQ prints
// every field at once.
struct Look
{
    bool playShown;
    bool playEnabled;
    bool continueShown;
    std::string stopText;
    bool stopEnabled;
    bool tempoEnabled;

    bool operator==(const Look&) const = default;
};

// The printer gtest uses when a Look comparison fails; kStopped prints as "{play hidden+off,
// continue shown, Reset+on, tempo on}".
std::ostream& operator<<(std::ostream& os, const Look& l)
{
    return os << "{play " << (l.playShown ? "shown" : "hidden") << (l.playEnabled ? "+on" : "+off")
              << ", continue " << (l.continueShown ? "shown" : "hidden") << ", " << l.stopText
              << (l.stopEnabled ? "+on" : "+off") << ", tempo " << (l.tempoEnabled ? "on" : "off")
              << "}";
}

Look lookOf(const TabViewer& tv)
{
    // Reads the live widgets on each call, so the same TabViewer gives a different Look after
    // every click.
    return {!tv.transportBar().playButton()->isHidden(),
            tv.transportBar().playButton()->isEnabled(),
            !tv.transportBar().continueButton()->isHidden(),
            tv.transportBar().stopButton()->text().toStdString(),
            tv.transportBar().stopButton()->isEnabled(),
            tv.transportBar().tempoEntry()->isEnabled()};
}

// With no song, only Play is visible, and it is disabled along with Stop and the tempo entry.
const Look kNoSong{true, false, false, "Stop", false, false};
const Look kReady{true, true, false, "Stop", true, true};
// While playing after Play, the Play button stays visible but is disabled.
const Look kPlaying{true, false, false, "Stop", true, true};
// After Continue, neither Play nor Continue is visible; only Stop is on offer.
const Look kPlayingAfterContinue{false, false, false, "Stop", true, true};
// Once stopped, Continue takes the place of Play and Stop reads "Reset"; pressing it again returns
// the toolbar to kReady.
const Look kStopped{false, false, true, "Reset", true, true};

class TransportTest : public ShellTest
{
protected:
    // The viewer reference is taken before the song is opened; the same object is returned, so
    // callers can keep using it.
    TabViewer& openSong(std::size_t measures = 8, std::int64_t tempo = 100)
    {
        TabViewer& tv = viewer();
        openViaDialog(writeScore("song.gp5", makeSong("S", tempo, {guitarTrack("G", measures)})));
        return tv;
    }

    // 1-based (measure, beat) of the last playback.start.
    std::pair<std::int64_t, std::int64_t> lastStart() const
    {
        // With no start event yet this returns {0, 0}, which is not a valid 1-based position, so a
        // comparison fails instead of throwing; only the latest start counts.
        const auto starts = events("playback.start");
        if (starts.empty())
            return {0, 0};
        const core::EventMap& m = *starts.back().data;
        return {m.at("start_measure").asInt(), m.at("start_beat").asInt()};
    }

    // Publishes a `beat.in_measure` from a thread of its own, as the playback worker does.
    void publishBeatFromWorker(core::EventMap payload)
    {
        // The join means Emit has returned before the caller pumps the event loop, so anything the
        // handler queued for the GUI thread is already waiting there.
        std::thread worker([this, p = std::move(payload)] {
            bus.Emit("beat.in_measure", core::makeEventData(p));
        });
        worker.join();
    }

    // Waits until the worker is playing the 0-based measure (its highlight is shown).
    static bool playingMeasure(const TabViewer& tv, int measure)
    {
        // ActiveMeasure is 0-based, so playingMeasure(tv, 3) waits for the fourth measure; only
        // the first staff is checked.
        return pumpUntil([&] { return tv.pages().staffWidgets()[0]->ActiveMeasure == measure; });
    }

    static std::vector<std::pair<int, int>> active(const TabViewer& tv)
    {
        // One (measure, beat) pair per staff, in staff order; -1 means that staff shows no
        // highlight.
        std::vector<std::pair<int, int>> out;
        for (const view::TabStaff* s : tv.pages().staffWidgets())
            out.emplace_back(s->ActiveMeasure, s->ActiveBeat);
        return out;
    }
};

TEST_F(TransportTest, ToolbarFollowsTheTransportThroughEveryState)
{
    TabViewer& tv = viewer();
    EXPECT_EQ(lookOf(tv), kNoSong);
    openSong();
    EXPECT_EQ(lookOf(tv), kReady);

    tv.transportBar().playButton()->click();
    EXPECT_EQ(lookOf(tv), kPlaying);
    // Play with no start position set begins at the first beat; the event carries 1-based numbers.
    EXPECT_EQ(lastStart(), std::make_pair(std::int64_t{1}, std::int64_t{1}));

    tv.transportBar().stopButton()->click();
    EXPECT_EQ(lookOf(tv), kStopped);
    // The test holds the sequencer's clock, so playback has not moved: the stop point is 0-based
    // measure 0, beat 0, and that measure is marked on the staff.
    EXPECT_EQ(tv.transportBar().startPosition(), (playback::Position{0, 0}));
    EXPECT_EQ(tv.pages().staffWidgets()[0]->SelectedMeasure, 0);

    tv.transportBar().continueButton()->click();
    EXPECT_EQ(lookOf(tv), kPlayingAfterContinue);
    // Continue publishes a new start event rather than reusing the first, which makes two in
    // total.
    EXPECT_EQ(events("playback.start").size(), 2u);

    tv.transportBar().stopButton()->click();
    EXPECT_EQ(lookOf(tv), kStopped);
    tv.transportBar().stopButton()->click(); // "Reset"
    EXPECT_EQ(lookOf(tv), kReady);
    // Reset clears the start position, the staff selection (-1) and the sequencer's stored stop
    // point, so a new Play starts from the first beat again.
    EXPECT_EQ(tv.transportBar().startPosition(), playback::Position{});
    EXPECT_EQ(tv.pages().staffWidgets()[0]->SelectedMeasure, -1);
    EXPECT_EQ(playback.StoppedAt(), playback::Position{});

    tv.transportBar().playButton()->click();
    EXPECT_EQ(lastStart(), std::make_pair(std::int64_t{1}, std::int64_t{1}));
    // Closing the file while playing stops the sequencer, returns the toolbar to kNoSong and
    // publishes a stop that is not marked completed.
    tv.documents().closeFile();
    EXPECT_EQ(lookOf(tv), kNoSong);
    EXPECT_FALSE(playback.Running());
    ASSERT_FALSE(events("playback.stop").empty());
    EXPECT_FALSE(events("playback.stop").back().data->at("completed").asBool());
}

TEST_F(TransportTest, ClickedBeatIsWherePlayStartsAndIsAnnounced)
{
    TabViewer& tv = openSong();
    view::TabStaff* staff = tv.pages().staffWidgets()[0];
    // The staff takes 0-based indexes; the seek event carries the same position 1-based, measure 5
    // beat 3.
    staff->OnBeatClicked(4, 2); // third beat of the fifth measure
    const auto seeks = events("playback.seek");
    ASSERT_EQ(seeks.size(), 1u);
    EXPECT_EQ(*seeks[0].data,
              (core::EventMap{{"measure", std::int64_t{5}}, {"beat", std::int64_t{3}}}));
    EXPECT_EQ(staff->SelectedMeasure, 4);
    EXPECT_EQ(staff->SelectedBeat, 2);

    tv.transportBar().playButton()->click();
    EXPECT_EQ(lastStart(), std::make_pair(std::int64_t{5}, std::int64_t{3}));
    EXPECT_EQ(staff->SelectedMeasure, -1) << "the mark goes once playback starts";
}

TEST_F(TransportTest, ContinueResumesWhereStoppedOrAtABeatClickedSince)
{
    TabViewer& tv = openSong();
    // This start position is 0-based, so playback begins at 1-based measure 4, beat 2.
    tv.transportBar().setStartPosition(3, 1);
    tv.transportBar().playButton()->click();
    ASSERT_TRUE(playingMeasure(tv, 3));
    tv.transportBar().stopButton()->click();
    EXPECT_EQ(lookOf(tv), kStopped);
    tv.transportBar().continueButton()->click();
    // The clock is held, so the stop point is the beat playback started from, and Continue resumes
    // exactly there.
    EXPECT_EQ(lastStart(), std::make_pair(std::int64_t{4}, std::int64_t{2}));
    EXPECT_EQ(tv.transportBar().stopButton()->text(), "Stop");
    EXPECT_TRUE(tv.transportBar().continueButton()->isHidden());

    ASSERT_TRUE(playingMeasure(tv, 3));
    tv.transportBar().stopButton()->click();
    // A beat clicked while stopped replaces the stop point: 0-based (6, 3) becomes the 1-based
    // start (7, 4).
    tv.pages().staffWidgets()[0]->OnBeatClicked(6, 3);
    EXPECT_EQ(lookOf(tv), kStopped) << "a click keeps the state";
    tv.transportBar().continueButton()->click();
    EXPECT_EQ(lastStart(), std::make_pair(std::int64_t{7}, std::int64_t{4}));
}

TEST_F(TransportTest, SongThatEndsAfterContinueLeavesPlayReady)
{
    // Two measures keep the free-running song short enough to finish within pumpUntil.
    TabViewer& tv = openSong(2);
    tv.transportBar().playButton()->click();
    tv.transportBar().stopButton()->click();
    // Releasing the clock before Continue lets the sequencer run on its own, so the song reaches
    // its end.
    clock->release();
    tv.transportBar().continueButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return lookOf(tv) == kReady; })) << lookOf(tv);
    const auto stops = events("playback.stop");
    ASSERT_FALSE(stops.empty());
    // A song that ends by itself publishes a stop marked completed, and then clears the start
    // position and every highlight.
    EXPECT_TRUE(stops.back().data->at("completed").asBool());
    EXPECT_EQ(tv.transportBar().startPosition(), playback::Position{});
    EXPECT_EQ(active(tv), (std::vector<std::pair<int, int>>{{-1, -1}}));
}

TEST_F(TransportTest, HighlightFollowsBeatsPublishedByTheWorker)
{
    // Multipage mode splits the 40 measures over several staves, each of which starts at its own
    // MeasureOffset.
    prefs.SetString("view_mode", "Multipage");
    TabViewer& tv = openSong(40);
    ASSERT_GE(tv.pages().staffWidgets().size(), 3u);
    // What every staff should show for a song-wide 0-based beat: the staff-local position on
    // the page that holds it, none elsewhere.
    auto expected = [&](int measure, int beat) {
        std::vector<std::pair<int, int>> out;
        for (const view::TabStaff* s : tv.pages().staffWidgets()) {
            // For example, a song measure of 20 on a staff with offset 16 and 8 measures is local
            // 4; on every other staff the local index is out of range, so the entry is -1.
            const int local = measure - s->MeasureOffset;
            const bool here = local >= 0 && local < static_cast<int>(s->Measures.size());
            out.emplace_back(here ? local : -1, here ? beat : -1);
        }
        return out;
    };

    // The published position is 1-based: measure 21, beat 2 is 0-based (20, 1).
    publishBeatFromWorker({{"measure", std::int64_t{21}}, {"beat_in_measure", std::int64_t{2}}});
    ASSERT_TRUE(pumpUntil([&] { return active(tv) == expected(20, 1); })) << "first beat";

    // Non-positive or missing positions are ignored.
    for (core::EventMap bad :
         {core::EventMap{{"measure", std::int64_t{0}}, {"beat_in_measure", std::int64_t{1}}},
          core::EventMap{{"measure", std::int64_t{3}}},
          core::EventMap{{"measure", "3"}, {"beat_in_measure", std::int64_t{1}}}})
        publishBeatFromWorker(bad);
    // Anything they queued runs before this marker.
    bool drained = false;
    // A queued call runs after the events posted before it, so once drained is set, any work the
    // bad payloads queued has already run and could not have moved the highlight.
    QMetaObject::invokeMethod(
        &qtApp(), [&] { drained = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(pumpUntil([&] { return drained; }));
    EXPECT_EQ(active(tv), expected(20, 1));

    // Measure 40, beat 4 is the last beat of the 40-measure song: 0-based (39, 3).
    publishBeatFromWorker({{"measure", std::int64_t{40}}, {"beat_in_measure", std::int64_t{4}}});
    ASSERT_TRUE(pumpUntil([&] { return active(tv) == expected(39, 3); })) << "last beat";

    // Beyond every staff: every highlight goes.
    publishBeatFromWorker({{"measure", std::int64_t{41}}, {"beat_in_measure", std::int64_t{1}}});
    // expected(-1, -1) gives a negative local index on every staff, so every entry is -1.
    ASSERT_TRUE(pumpUntil([&] { return active(tv) == expected(-1, -1); })) << "past the end";
}

TEST_F(TransportTest, PageViewScrollsToKeepThePlayingBeatInSight)
{
    TabViewer& tv = openSong(200);
    // The window must be shown and exposed before the layout gives real sizes and the scroll range
    // becomes non-zero.
    tv.window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tv.window()));
    // In page view the scroll area is a child of the current page widget; in multipage view
    // (below), the current widget is itself the scroll area.
    auto* scroll = tv.pageContainer()->currentWidget()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // The content must be taller than the viewport first, or a value of 0 would prove nothing.
    ASSERT_TRUE(pumpUntil([&] { return scroll->verticalScrollBar()->maximum() > 0; }));
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);

    publishBeatFromWorker({{"measure", std::int64_t{150}}, {"beat_in_measure", std::int64_t{1}}});
    ASSERT_TRUE(pumpUntil([&] { return scroll->verticalScrollBar()->value() > 0; }));
    view::TabStaff* staff = tv.pages().staffWidgets()[0];
    // The system of measure 150 (index 149), as the staff lays it out.
    const QRect cell = staff->beatRect(149, 0).toAlignedRect();
    ASSERT_FALSE(cell.isEmpty());
    const QPoint top = staff->mapTo(scroll->widget(), cell.topLeft());
    const int shownFrom = scroll->verticalScrollBar()->value();
    // Both edges of the cell must lie between the scroll value and the value plus the viewport
    // height, so the whole beat is in view.
    EXPECT_GE(top.y(), shownFrom);
    EXPECT_LE(top.y() + cell.height(), shownFrom + scroll->viewport()->height());

    // A beat already in sight does not move the view.
    publishBeatFromWorker({{"measure", std::int64_t{150}}, {"beat_in_measure", std::int64_t{2}}});
    ASSERT_TRUE(pumpUntil([&] { return staff->ActiveBeat == 1; }));
    EXPECT_EQ(scroll->verticalScrollBar()->value(), shownFrom);
}

TEST_F(TransportTest, MultiPageViewScrollsToThePlayingBeatsPage)
{
    prefs.SetString("view_mode", "Multipage");
    TabViewer& tv = openSong(40);
    tv.window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tv.window()));
    auto* scroll = qobject_cast<QScrollArea*>(tv.pageContainer()->currentWidget());
    ASSERT_NE(scroll, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return scroll->horizontalScrollBar()->maximum() > 0; }));

    const auto& staves = tv.pages().staffWidgets();
    ASSERT_GE(staves.size(), 3u);
    // A page counts as shown whole only when both its left and right edges fall inside the visible
    // horizontal range.
    auto shownWhole = [&](const QWidget* page) {
        const int shownFrom = scroll->horizontalScrollBar()->value();
        return page->x() >= shownFrom &&
               page->x() + page->width() <= shownFrom + scroll->viewport()->width();
    };
    // Early in a page: that page comes into view whole.
    const view::TabStaff* second = staves[1];
    const view::TabStaff* third = staves[2];
    // MeasureOffset + 2 is 1-based, so it lands on the second staff's local measure 1, early in
    // that page.
    publishBeatFromWorker({{"measure", std::int64_t{second->MeasureOffset + 2}},
                           {"beat_in_measure", std::int64_t{1}}});
    ASSERT_TRUE(pumpUntil([&] { return second->ActiveMeasure == 1; }));
    EXPECT_TRUE(shownWhole(second->parentWidget()));
    // This bound on the viewport width keeps the next expectation meaningful: in a wider viewport
    // the third page could also fit whole beside the second.
    ASSERT_LT(scroll->viewport()->width(), 2 * 800 + 16);
    EXPECT_FALSE(shownWhole(third->parentWidget()));

    // Late in a page's last line, with no room for two pages: the page is turned before the
    // line ends, so the reader sees what comes next.
    const int last = static_cast<int>(second->Measures.size()) - 1;
    publishBeatFromWorker({{"measure", std::int64_t{second->MeasureOffset + last + 1}},
                           {"beat_in_measure", std::int64_t{1}}});
    ASSERT_TRUE(pumpUntil([&] { return second->ActiveMeasure == last; }));
    EXPECT_TRUE(shownWhole(third->parentWidget()));
}

TEST_F(TransportTest, SpaceDoesWhatTheToolbarOffers)
{
    TabViewer& tv = viewer();
    tv.window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(tv.window()));
    QTest::keyClick(tv.window(), Qt::Key_Space);
    // Without a song, Space starts nothing, just as the disabled buttons would not.
    EXPECT_TRUE(events("playback.start").empty()) << "no song: the buttons are disabled";

    openSong();
    // Each Space press takes the action the toolbar currently offers: Play, Stop, Continue, then
    // Stop again.
    QTest::keyClick(tv.window(), Qt::Key_Space);
    EXPECT_EQ(lookOf(tv), kPlaying);
    QTest::keyClick(tv.window(), Qt::Key_Space);
    EXPECT_EQ(lookOf(tv), kStopped);
    QTest::keyClick(tv.window(), Qt::Key_Space);
    EXPECT_EQ(lookOf(tv), kPlayingAfterContinue);
    EXPECT_EQ(events("playback.start").size(), 2u);
    QTest::keyClick(tv.window(), Qt::Key_Space);
    EXPECT_EQ(lookOf(tv), kStopped);
}

TEST_F(TransportTest, TypedTempoIsAppliedOnlyWhenItIsAnIntegerInRange)
{
    TabViewer& tv = openSong(4, 100);
    const std::string uri = tv.documents().currentFileURI();
    struct Case
    {
        const char* typed;
        const char* shown;
        std::int64_t effective;
    };
    // The cases run in order and a rejected entry keeps the last accepted tempo: spaces are
    // trimmed, 19 and 401 fall outside 20..400, and text, decimals, an empty string, a spaced
    // minus and hex are refused, while "+20" is accepted.
    const Case cases[] = {
        {" 95 ", "95", 95},  {"19", "95", 95},     {"401", "95", 95}, {"abc", "95", 95},
        {"95.5", "95", 95},  {"", "95", 95},       {"+20", "20", 20}, {"400", "400", 400},
        {"- 5", "400", 400}, {"0x20", "400", 400},
    };
    for (const Case& c : cases) {
        tv.transportBar().tempoEntry()->setText(QString::fromUtf8(c.typed));
        // Emitting returnPressed directly runs the same path as pressing Enter, without sending
        // key events.
        emit tv.transportBar().tempoEntry()->returnPressed();
        EXPECT_EQ(tv.transportBar().tempoEntry()->text().toStdString(), c.shown)
            << '"' << c.typed << '"';
        EXPECT_EQ(playback.EffectiveBPM(tv.documents().currentSong().get()), c.effective)
            << c.typed;
        // Each accepted value is also stored under the file's URI; at() throws if that entry is
        // missing.
        EXPECT_EQ(loadTempoOverrides(prefs).at(uri), c.effective) << c.typed;
    }
}

TEST_F(TransportTest, OverrideIsStoredRemovedAtTheSongsOwnTempoAndByReset)
{
    TabViewer& tv = openSong(4, 100);
    const std::string uri = tv.documents().currentFileURI();
    // Each Up click adds 1 to the song's own tempo of 100, so two clicks give 102.
    tv.transportBar().tempoUpButton()->click();
    tv.transportBar().tempoUpButton()->click();
    EXPECT_EQ(tv.transportBar().tempoEntry()->text(), "102");
    EXPECT_EQ(loadTempoOverrides(prefs), (TempoOverrides{{uri, 102}}));

    tv.transportBar().tempoDownButton()->click();
    tv.transportBar().tempoDownButton()->click();
    EXPECT_EQ(tv.transportBar().tempoEntry()->text(), "100");
    // Coming back to the song's own tempo removes the stored override instead of saving 100.
    EXPECT_TRUE(loadTempoOverrides(prefs).empty()) << "the song's own tempo needs no override";

    tv.transportBar().tempoEntry()->setText("80");
    emit tv.transportBar().tempoEntry()->returnPressed();
    EXPECT_EQ(loadTempoOverrides(prefs), (TempoOverrides{{uri, 80}}));
    tv.transportBar().tempoResetButton()->click();
    EXPECT_EQ(tv.transportBar().tempoEntry()->text(), "100");
    EXPECT_EQ(playback.EffectiveBPM(tv.documents().currentSong().get()), 100);
    EXPECT_TRUE(loadTempoOverrides(prefs).empty());

    // The override is read back when the file is opened again.
    tv.transportBar().tempoEntry()->setText("77");
    emit tv.transportBar().tempoEntry()->returnPressed();
    tv.documents().closeFile();
    // With no song, EffectiveBPM reports 120, and closing the file drops the custom tempo.
    EXPECT_EQ(playback.EffectiveBPM(nullptr), 120) << "closing clears the custom tempo";
    tv.documents().reopenLastFile();
    // Reopening the file reads its stored override back into the entry.
    EXPECT_EQ(tv.transportBar().tempoEntry()->text(), "77");
}

TEST_F(TransportTest, ArrowsKeepTheTempoWithinLimits)
{
    struct Case
    {
        std::int64_t songTempo;
        bool up;
        const char* shown;
    };
    // Up and Down clamp to 20..400: a song at 500 goes to 400 and one at 10 goes to 20. A song
    // tempo of 0 steps up from 120 to 121.
    const Case cases[] = {{500, true, "400"},
                          {10, false, "20"},
                          {400, true, "400"},
                          {20, false, "20"},
                          {0, true, "121"}};
    int n = 0;
    TabViewer& tv = viewer();
    for (const Case& c : cases) {
        // n++ gives each case its own file name, so each open is a different file with its own
        // tempo.
        openViaDialog(writeScore("limits" + std::to_string(n++) + ".gp5",
                                 makeSong("L", c.songTempo, {guitarTrack("G", 1)})));
        (c.up ? tv.transportBar().tempoUpButton() : tv.transportBar().tempoDownButton())->click();
        EXPECT_EQ(tv.transportBar().tempoEntry()->text().toStdString(), c.shown) << c.songTempo;
    }
}

TEST_F(TransportTest, TempoControlsDoNothingWithoutASong)
{
    TabViewer& tv = viewer();
    // Each call below must do nothing without a song: the entry keeps "---", no "tempo_overrides"
    // preference is written (String returns the given fallback), and playback never starts.
    tv.transportBar().adjustTempo(+1);
    tv.transportBar().applyTempoFromEntry("95");
    tv.transportBar().resetTempo();
    tv.transportBar().play();
    tv.transportBar().continuePlayback();
    EXPECT_EQ(tv.transportBar().tempoEntry()->text(), "---");
    EXPECT_EQ(prefs.String("tempo_overrides", "absent"), "absent");
    EXPECT_EQ(playback.EffectiveBPM(nullptr), 120);
    EXPECT_TRUE(events("playback.start").empty());
}

} // namespace
} // namespace corvanta::app::testing
