/*
 * Builds the Qt widgets of a song's page view, either one scrolling column or a horizontal strip
 * of fixed-height pages, and remembers every staff it makes together with that staff's track.
 * build must come first: it calls clear, keeps the song's address, and resets the track choice
 * when the song changes. makeTabStaff registers each staff in staffWidgets_ and staffTracks_ at
 * the same index. markStartBeat, showPlayingBeat and showPassage then walk those two vectors,
 * using shell::mapBeat to turn first-track positions into each track's beats. On a click,
 * StaffMouseWatch first records Shift in shiftPressed_, then the staff's callback reaches
 * beatClicked, which reads the flag and resets it.
 */
#include "app/page_views.h"

#include "app/app_theme.h"
#include "app/centered_fixed_width.h"
#include "app/h_page_layout.h"
#include "app/page_plan.h"
#include "shell/beat_map.h"
#include "shell/follow_scroll.h"
#include "shell/staff_mark.h"
#include "view/staff_builder.h"
#include "view/tab_staff.h"

#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace corvanta::app {

namespace {

// The margin around each page's content and the spacing between its items; buildMultiPageView also
// subtracts it twice from the page width to get the staff width.
constexpr int kPadding = 8;
// The horizontal space HPageLayout leaves between neighbouring pages of the multipage strip.
constexpr int kPageGap = 16;

// The heading style: centred, unwrapped, at a caption size a little below the body text.
QLabel* headingLabel(const std::string& text)
{
    auto* label = new QLabel(QString::fromStdString(text));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(false);
    QFont f = label->font();
    // Qt reports a point size of -1 when the font is sized in pixels, so the 0.85 scaling applies
    // only when a point size is known.
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * 0.85);
    label->setFont(f);
    return label;
}

// A widget painted in the page colour; everything else shows through to what lies beneath.
QWidget* pageBackground(bool dark)
{
    auto* w = new QWidget();
    QPalette p;
    // A fresh palette with only the Window role set; autoFillBackground paints that role over the
    // whole widget.
    p.setColor(QPalette::Window, pageColor(dark));
    w->setPalette(p);
    w->setAutoFillBackground(true);
    return w;
}

QScrollArea* transparentScroll()
{
    auto* scroll = new QScrollArea();
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // With the viewport left unfilled, the page colour of the widget around the scroll area shows
    // behind the staves.
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

} // namespace

PageViews::PageViews(const ViewSettings& settings, std::function<void(int, int)> startAt,
                     std::function<int()> pageHeight)
    : settings_(settings), startAt_(std::move(startAt)), pageHeight_(std::move(pageHeight))
{
}

void PageViews::clear()
{
    // The widgets belong to the view about to be destroyed, so these pointers must not outlive it;
    // pageScroll_ becomes null so scrollToStaffBeat does nothing until the next build.
    staffWidgets_.clear();
    staffTracks_.clear();
    pageScroll_ = nullptr;
}

void PageViews::setRememberedChoice(std::function<std::int64_t()> choice)
{
    rememberedChoice_ = std::move(choice);
}

void PageViews::setClickHandlers(std::function<void(int, int)> anchor,
                                 std::function<void(int, int)> extend)
{
    anchor_ = std::move(anchor);
    extend_ = std::move(extend);
}

bool PageViews::shows(std::size_t track) const
{
    // When every track is shown, the index is not compared; otherwise only the one chosen track
    // passes.
    return tracks_.ShowsAll() || static_cast<std::int64_t>(track) == tracks_.Shown();
}

shell::Position PageViews::onTrack(shell::Position songPosition, std::int64_t track) const
{
    // Track 0's beats are the song positions themselves, and an invalid position has nothing to
    // map, so both pass through unchanged.
    if (!song_ || !songPosition.valid() || track == 0)
        return songPosition;
    const shell::Position p = shell::mapBeat(*song_, 0, track, songPosition);
    // A track without the measure shows no mark; one without a beat there marks the measure.
    return p.valid() ? p : shell::Position{};
}

namespace {

// Watches the mouse on a staff before the staff handles it: whether Shift was held on the press
// that becomes a beat click, and the beats a drag with the left button passes over.
class StaffMouseWatch final : public QObject
{
public:
    // The watcher is made a child of the staff, so it is deleted with it. `shift` refers to the
    // PageViews flag that every staff's watcher shares.
    StaffMouseWatch(view::TabStaff* staff, bool& shift,
                    std::function<void(int measure, int beat)> dragged)
        : QObject(staff), staff_(staff), shift_(shift), dragged_(std::move(dragged))
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* press = static_cast<QMouseEvent*>(event);
            // The event filter sees the press before the staff's own handler, so the flag is
            // already set when that press turns into a beatClicked call.
            shift_ = press->modifiers().testFlag(Qt::ShiftModifier);
            // Each press starts a new drag, so its first beat is reported even if it equals the
            // last beat of the previous drag.
            last_ = view::BeatHit{};
        } else if (event->type() == QEvent::MouseMove) {
            const auto* move = static_cast<QMouseEvent*>(event);
            if (move->buttons().testFlag(Qt::LeftButton)) {
                const view::BeatHit hit =
                    staff_->beatAt(move->position().x(), move->position().y());
                // Moving within one beat reports it only once; only entering a different beat
                // calls dragged_ again.
                if (hit.found && hit != last_) {
                    last_ = hit;
                    // Hits are in the staff's own measures. Adding MeasureOffset gives the
                    // track-wide measure: a page starting at measure 12 that is hit at measure 3
                    // reports 15.
                    dragged_(hit.measure + staff_->MeasureOffset, hit.beat);
                }
            }
        }
        // The base filter returns false, so the staff still handles every event itself.
        return QObject::eventFilter(watched, event);
    }

private:
    view::TabStaff* staff_;
    bool& shift_;
    std::function<void(int, int)> dragged_;
    view::BeatHit last_;
};

} // namespace

void PageViews::beatDragged(std::int64_t track, int measure, int beat)
{
    if (!extend_)
        return;
    shell::Position p{measure, beat};
    if (song_ && track != 0) {
        // Maps from the clicked track back to track 0. When the first track has no beat at that
        // moment, beat 0 of the measure is used instead.
        p = shell::mapBeat(*song_, track, 0, p);
        if (!p.valid())
            p = shell::Position{measure, 0};
    }
    extend_(static_cast<int>(p.measure), static_cast<int>(p.beat));
}

void PageViews::beatClicked(std::int64_t track, int measure, int beat)
{
    // The track choice hears of the click before any handler runs.
    tracks_.Clicked(track);
    shell::Position p{measure, beat};
    if (song_ && track != 0) {
        p = shell::mapBeat(*song_, track, 0, p);
        if (!p.valid())
            p = shell::Position{measure, 0};
    }
    const auto m = static_cast<int>(p.measure);
    const auto b = static_cast<int>(p.beat);
    const bool shift = shiftPressed_;
    // Resetting here keeps one press's Shift state from reaching a later click.
    shiftPressed_ = false;
    // A shift-click with no extend handler falls through and is handled as a plain click.
    if (extend_ && shift) {
        extend_(m, b);
        return;
    }
    if (anchor_)
        anchor_(m, b);
    startAt_(m, b);
}

namespace {

// Moves one of a staff's two marks; true when it changed.
bool moveMark(int& measure, int& beat, const view::TabStaff& staff, shell::Position target)
{
    shell::Position mark{measure, beat};
    // The target is in track-wide measures; passing the staff's offset and measure count lets a
    // page's staff place the mark within its own range.
    const bool changed = shell::placeMark(mark, staff.MeasureOffset,
                                          static_cast<std::int64_t>(staff.Measures.size()), target);
    measure = static_cast<int>(mark.measure);
    beat = static_cast<int>(mark.beat);
    return changed;
}

} // namespace

void PageViews::markStartBeat(shell::Position songPosition)
{
    for (std::size_t i = 0; i < staffWidgets_.size(); ++i) {
        view::TabStaff* staff = staffWidgets_[i];
        // Each staff gets the position mapped to its own track, and only staves whose mark moved
        // are redrawn.
        const shell::Position target = onTrack(songPosition, staffTracks_[i]);
        if (moveMark(staff->SelectedMeasure, staff->SelectedBeat, *staff, target))
            staff->Refresh();
    }
}

bool PageViews::placePassage(view::TabStaff& staff, std::int64_t track) const
{
    shell::Position from;
    shell::Position to;
    // Without a passage, from and to stay default positions, which placePassage takes as no band.
    if (passage_) {
        from = passage_->from;
        to = passage_->to;
        if (song_ && track != 0 && from.valid()) {
            // The beats of this track that sound within the passage; where it has none at an
            // end, the whole of that measure.
            const shell::Position a = shell::mapBeat(*song_, 0, track, from);
            from = a.valid() ? a : shell::Position{from.measure, 0};
            const shell::Position b = shell::mapBeatEnd(*song_, 0, track, to);
            to = b.valid() ? b : shell::Position{to.measure, -1};
        }
    }
    shell::Position first{staff.PassageFirstMeasure, staff.PassageFirstBeat};
    shell::Position last{staff.PassageLastMeasure, staff.PassageLastBeat};
    bool changed = shell::placePassage(first, last, staff.MeasureOffset,
                                       static_cast<std::int64_t>(staff.Measures.size()), from, to);
    staff.PassageFirstMeasure = static_cast<int>(first.measure);
    staff.PassageFirstBeat = static_cast<int>(first.beat);
    staff.PassageLastMeasure = static_cast<int>(last.measure);
    staff.PassageLastBeat = static_cast<int>(last.beat);
    // The loop is drawn only on staves the passage actually lands on, so pages outside it show no
    // loop.
    const bool loopShown = loopOn_ && first.valid();
    changed = changed || staff.LoopOn != loopShown;
    staff.LoopOn = loopShown;
    return changed;
}

void PageViews::showPassage(std::optional<playback::LoopRange> passage, bool loopOn)
{
    passage_ = passage;
    // A loop without a passage is never kept as on.
    loopOn_ = loopOn && passage.has_value();
    for (std::size_t i = 0; i < staffWidgets_.size(); ++i) {
        if (placePassage(*staffWidgets_[i], staffTracks_[i]))
            staffWidgets_[i]->Refresh();
    }
}

void PageViews::showPlayingBeat(shell::Position songPosition)
{
    view::TabStaff* followed = nullptr;
    // `any` is the first staff that holds the playing beat; it serves as the scroll target when no
    // staff of the followed track holds it.
    view::TabStaff* any = nullptr;
    for (std::size_t i = 0; i < staffWidgets_.size(); ++i) {
        view::TabStaff* staff = staffWidgets_[i];
        const shell::Position target = onTrack(songPosition, staffTracks_[i]);
        if (moveMark(staff->ActiveMeasure, staff->ActiveBeat, *staff, target))
            staff->Refresh();
        // A negative ActiveMeasure means the beat is not on this staff, so there is nothing there
        // to scroll to.
        if (staff->ActiveMeasure < 0)
            continue;
        if (!any)
            any = staff;
        if (!followed && staffTracks_[i] == tracks_.Followed())
            followed = staff;
    }
    if (!followed)
        followed = any;
    if (followed)
        scrollToStaffBeat(followed, followed->ActiveMeasure, followed->ActiveBeat);
}

QWidget* PageViews::build(const song::Song& song, shell::Position start)
{
    clear();
    // Songs are compared by address: rebuilding the same song keeps the user's track choice, while
    // a new song starts from the remembered choice, or from all tracks when none is set.
    if (&song != song_) {
        song_ = &song;
        tracks_.Reset(static_cast<std::int64_t>(song.Tracks.size()),
                      rememberedChoice_ ? rememberedChoice_() : shell::TrackChoice::kAllTracks);
    }
    return settings_.multipage() ? buildMultiPageView(song, start)
                                 : buildSinglePageView(song, start);
}

view::TabStaff* PageViews::makeTabStaff(std::span<const song::MeasureData> measures,
                                        std::int64_t offset, const std::vector<std::string>& tuning,
                                        shell::Position start, bool percussion)
{
    // Copied into both lambdas by value, so callers must set buildingTrack_ before calling
    // makeTabStaff, as buildTrackWidgets and buildMultiPageView do.
    const std::int64_t track = buildingTrack_;
    auto* staff = new view::TabStaff(
        measures, tuning, settings_.darkMode(), static_cast<int>(offset),
        [this, track](int measure, int beat) { beatClicked(track, measure, beat); });
    staff->Percussion = percussion;
    staff->ShowRhythm = settings_.showRhythm();
    staff->installEventFilter(
        new StaffMouseWatch(staff, shiftPressed_, [this, track](int measure, int beat) {
            beatDragged(track, measure, beat);
        }));
    const auto count = static_cast<std::int64_t>(measures.size());
    start = onTrack(start, track);
    // The start mark goes only on the staff whose range [offset, offset + count) holds it: with
    // offset 20 and 10 measures, start measure 25 becomes SelectedMeasure 5.
    if (start.measure >= 0 && start.measure >= offset && start.measure < offset + count) {
        staff->SelectedMeasure = static_cast<int>(start.measure - offset);
        staff->SelectedBeat = static_cast<int>(start.beat);
    }
    // Staves made after showPassage show the current passage too.
    placePassage(*staff, track);
    // Both vectors grow together, so index i names the same staff in each.
    staffWidgets_.push_back(staff);
    staffTracks_.push_back(track);
    return staff;
}

std::vector<QWidget*> PageViews::buildHeaderWidgets(const song::Song& song)
{
    // Set in the application's font: the title large and bold, the rest below it.
    auto* header = new QWidget();
    header->setObjectName(QStringLiteral("songHeader"));
    auto* box = new QVBoxLayout(header);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(2);
    auto line = [&](const std::string& text, double scale, bool bold) {
        auto* label = new QLabel(QString::fromStdString(text));
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignHCenter);
        QFont f = label->font();
        if (f.pointSizeF() > 0)
            f.setPointSizeF(f.pointSizeF() * scale);
        f.setBold(bold);
        label->setFont(f);
        box->addWidget(label);
    };
    for (const HeaderLine& l : headerLines(song))
        line(l.text, l.scale, l.bold);
    return {header};
}

std::array<QWidget*, 2> PageViews::buildTrackWidgets(std::size_t index, const song::Track& track,
                                                     shell::Position start)
{
    QWidget* heading = headingLabel(trackHeadingText(index, track));
    // The decorator may wrap the heading in another widget, and that wrapper is what the layout
    // receives.
    if (decorate_)
        heading = decorate_(index, heading);
    QWidget* body = nullptr;
    buildingTrack_ = static_cast<std::int64_t>(index);
    if (!track.Measures.empty())
        body = makeTabStaff(track.Measures, 0, track.Tuning, start, track.Instrument.Percussion);
    else
        body = new QLabel(QStringLiteral("No tablature data available for this track"));
    return {heading, body};
}

QWidget* PageViews::buildSinglePageView(const song::Song& song, shell::Position start)
{
    auto* content = new QWidget();
    auto* box = new QVBoxLayout(content);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(kPadding);
    if (settings_.showHeader()) {
        for (QWidget* w : buildHeaderWidgets(song))
            box->addWidget(w);
    }
    for (std::size_t i = 0; i < song.Tracks.size(); ++i) {
        if (!shows(i))
            continue;
        for (QWidget* w : buildTrackWidgets(i, song.Tracks[i], start))
            box->addWidget(w);
    }
    // The stretch keeps the content at the top when it is shorter than the viewport.
    box->addStretch(1);

    QScrollArea* scroll = transparentScroll();
    scroll->setWidget(content);
    QWidget* page = pageBackground(settings_.darkMode());
    auto* padded = new QVBoxLayout(page);
    padded->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    padded->addWidget(scroll);

    auto* column = new QWidget();
    auto* centred = new CenteredFixedWidth(static_cast<int>(settings_.pageWidth()), column);
    centred->addWidget(page);
    // In this view the followed scroll area is the inner one holding the headers and staves.
    pageScroll_ = scroll;
    return column;
}

QWidget* PageViews::buildPage(const std::vector<QWidget*>& items)
{
    QWidget* page = pageBackground(settings_.darkMode());
    auto* box = new QVBoxLayout(page);
    box->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    box->setSpacing(kPadding);
    for (QWidget* w : items)
        box->addWidget(w);
    box->addStretch(1);
    return page;
}

QWidget* PageViews::buildMultiPageView(const song::Song& song, shell::Position start)
{
    // Queried once per build, so the page size follows the window as it is at build time.
    const int height = pageHeight_();
    // The staves get the page's width less its padding on both sides.
    const double staffWidth = static_cast<double>(settings_.pageWidth()) - 2 * kPadding;
    std::vector<QWidget*> pages;
    // The song header shares the first page with the music of the first track.
    std::vector<QWidget*> header;
    // Each header widget counts its size hint plus one spacing: a single header with a hint of 90
    // takes 98 from the first page.
    int headerHeight = 0;
    if (settings_.showHeader()) {
        header = buildHeaderWidgets(song);
        for (QWidget* w : header)
            headerHeight += w->sizeHint().height() + kPadding;
    }
    // Puts the header widgets in front of the first page built and then empties header, so only
    // that page carries them and later calls add nothing.
    auto takeHeader = [&](std::vector<QWidget*> items) {
        items.insert(items.begin(), header.begin(), header.end());
        header.clear();
        return items;
    };
    for (std::size_t i = 0; i < song.Tracks.size(); ++i) {
        if (!shows(i))
            continue;
        buildingTrack_ = static_cast<std::int64_t>(i);
        const song::Track& track = song.Tracks[i];
        QWidget* heading = headingLabel(trackHeadingText(i, track));
        if (decorate_)
            heading = decorate_(i, heading);
        // A track without measures still gets a page of its own, which takes the header if no page
        // has yet.
        if (track.Measures.empty()) {
            pages.push_back(buildPage(
                takeHeader({heading, new QLabel(QStringLiteral("No tablature data available"))})));
            continue;
        }
        const std::span<const song::MeasureData> all(track.Measures);
        bool first = true;
        // Worked out before any page of this track exists: it is non-zero only when this track's
        // first page will receive the header.
        const int taken = header.empty() ? 0 : headerHeight;
        for (const PageRange& r :
             splitTrackIntoPages(track, staffWidth, height, settings_.showRhythm(), taken)) {
            view::TabStaff* staff =
                makeTabStaff(all.subspan(r.offset, r.count), static_cast<std::int64_t>(r.offset),
                             track.Tuning, start, track.Instrument.Percussion);
            // True on every page but the one holding the track's last measure.
            staff->Continues = r.offset + r.count < all.size();
            pages.push_back(first ? buildPage(takeHeader({heading, staff})) : buildPage({staff}));
            first = false;
        }
    }
    // Left over only when no page was built, so the header gets a page of its own.
    if (!header.empty())
        pages.push_back(buildPage(header));
    if (pages.empty()) {
        auto* empty = new QWidget();
        // With neither tracks nor header, the view is an empty widget given a stacked layout.
        new QStackedLayout(empty);
        return empty;
    }
    auto* strip = new QWidget();
    auto* row = new HPageLayout(static_cast<int>(settings_.pageWidth()), kPageGap, strip);
    for (QWidget* page : pages)
        row->addWidget(page);
    QScrollArea* scroll = transparentScroll();
    // Pages are sized to the window height, so the strip scrolls only horizontally.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(strip);
    pageScroll_ = scroll;
    return scroll;
}

void PageViews::scrollToStaffBeat(view::TabStaff* staff, int measure, int beat)
{
    if (!pageScroll_ || !pageScroll_->widget())
        return;
    QWidget* content = pageScroll_->widget();
    // The layout the staff draws (systems as its content broke them); before its first paint,
    // the one it will draw.
    std::optional<view::StaffLayout> fresh;
    // Before the first paint the renderer has no layout. A fresh one built from the staff's
    // measures, lines, width and options gives the systems the staff will draw.
    const view::StaffLayout* drawn = staff->renderer().layout();
    if (drawn == nullptr) {
        fresh.emplace(staff->Measures, view::linesOf(*staff), staff->width(),
                      view::optionsOf(*staff));
        drawn = &*fresh;
    }
    const view::StaffLayout& layout = *drawn;
    if (measure < 0 || measure >= layout.numMeasures() || layout.numSystems() == 0)
        return;
    const auto& beats = staff->Measures[static_cast<std::size_t>(measure)].Beats;
    // The beat is clamped to the measure's beats: beat 7 in a four-beat measure becomes 3, and an
    // empty measure uses 0.
    const int shownBeat =
        beats.empty() ? 0 : std::clamp(beat, 0, static_cast<int>(beats.size()) - 1);
    const int system = layout.systemOf(measure);
    if (settings_.multipage()) {
        // The staff's parent is the page made by buildPage, a child of the strip that the scroll
        // area holds.
        const QWidget* page = staff->parentWidget();
        if (!page)
            return;
        // The next page is the next child of the strip to the right of this one.
        std::optional<shell::Span> next;
        // The next page is the strip child with the smallest x that still lies to the right of
        // this page.
        for (const QObject* o : content->children()) {
            const auto* w = qobject_cast<const QWidget*>(o);
            if (w && w != page && w->x() > page->x() && (!next || w->x() < next->start))
                next = shell::Span{w->x(), w->width()};
        }
        const view::StaffSystem& last = layout.systems().back();
        const int x = beats.empty() ? 0 : static_cast<int>(layout.beat(measure, shownBeat).x);
        // The span runs from the left margin to the right end of the last line, and the result
        // lets followPage turn to the next page early when the beat lies late on the last line.
        const bool late =
            shell::lateOnLastLine(system, layout.numSystems(),
                                  shell::Span{static_cast<int>(layout.leftMargin()),
                                              static_cast<int>(last.right - layout.leftMargin())},
                                  x);
        QScrollBar* bar = pageScroll_->horizontalScrollBar();
        bar->setValue(shell::followPage(bar->value(), pageScroll_->viewport()->width(),
                                        content->width(), shell::Span{page->x(), page->width()},
                                        next, late));
        return;
    }
    // Rounded up so the span covers the whole of a fractional system height.
    const int height = static_cast<int>(std::ceil(layout.systemHeight()));
    auto topOf = [&](int s) {
        // System tops are in staff coordinates; the scroll bar works in content coordinates, so
        // they are mapped into those.
        return staff->mapTo(content, QPoint(0, static_cast<int>(layout.systemTop(s)))).y();
    };
    std::optional<shell::Span> next;
    if (system + 1 < layout.numSystems()) {
        next = shell::Span{topOf(system + 1), height};
    } else {
        // The line after the last of this staff is the first of the next staff below, if any.
        const int below = staff->mapTo(content, QPoint(0, staff->height())).y();
        // The next staff counts only when a full line's height below this staff still fits inside
        // the content.
        if (below + height <= content->height())
            next = shell::Span{below, height};
    }
    QScrollBar* bar = pageScroll_->verticalScrollBar();
    bar->setValue(shell::followLine(bar->value(), pageScroll_->viewport()->height(),
                                    content->height(), shell::Span{topOf(system), height}, next));
}

} // namespace corvanta::app
