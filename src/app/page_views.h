#pragma once

#include "app/view_settings.h"
#include "playback/loop.h"
#include "shell/track_choice.h"
#include "shell/transport.h"
#include "song/song.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

class QScrollArea;
class QWidget;

namespace corvanta::view {
class TabStaff;
}

namespace corvanta::app {

// Builds the page view of a song, single page or multipage as the view settings say, and keeps
// the staves it made so that the start mark and the playing beat can be shown on them.
class PageViews
{
public:
    // `startAt` is called with the measure and beat a staff was clicked on; `pageHeight` tells
    // the height a page of the multipage view gets in the window as it is now.
    PageViews(const ViewSettings& settings, std::function<void(int measure, int beat)> startAt,
              std::function<int()> pageHeight);
    PageViews(const PageViews&) = delete;
    PageViews& operator=(const PageViews&) = delete;

    // Puts something around each track's heading (the mute and solo toggles); by default the
    // heading stands alone. Taken up by the next build.
    using HeadingDecorator = std::function<QWidget*(std::size_t track, QWidget* heading)>;
    void setHeadingDecorator(HeadingDecorator decorate) { decorate_ = std::move(decorate); }

    // The view of `song` with the start mark at `start`. Forgets the staves of the last view.
    QWidget* build(const song::Song& song, shell::Position start);
    // Forgets the staves, before their widgets go.
    void clear();

    QWidget* buildSinglePageView(const song::Song& song, shell::Position start);
    QWidget* buildMultiPageView(const song::Song& song, shell::Position start);
    std::vector<QWidget*> buildHeaderWidgets(const song::Song& song);
    std::array<QWidget*, 2> buildTrackWidgets(std::size_t index, const song::Track& track,
                                              shell::Position start);
    view::TabStaff* makeTabStaff(std::span<const song::MeasureData> measures, std::int64_t offset,
                                 const std::vector<std::string>& tuning, shell::Position start,
                                 bool percussion = false);

    // Keeps the beat (in the staff's own measures) in sight as playback follows it: in the single
    // page view its line in the upper part with the next line below it, in the multipage view
    // its page (and the next one beside it when the view is wide enough, or turned to early).
    void scrollToStaffBeat(view::TabStaff* staff, int measure, int beat);

    // Marks the start beat and the playing beat, given as beats of the first track (the beats
    // playback walks), on every staff at the moment they stand for in the staff's own track.
    // The view follows the playing beat on the track TrackChoice says.
    void markStartBeat(shell::Position songPosition);
    void showPlayingBeat(shell::Position songPosition);
    // Shows the practice passage (first-track beats, as the loop takes them) on every staff over
    // the beats of its own track that sound within it, marked as looping when `loopOn`; staves
    // built later show it too. None clears it. Only staves whose band changed are redrawn.
    void showPassage(std::optional<playback::LoopRange> passage, bool loopOn);

    // Which tracks the view shows and which one playback follows. A new song starts from the
    // choice `rememberedChoice` gives (set with setRememberedChoice).
    shell::TrackChoice& tracks() { return tracks_; }
    const shell::TrackChoice& tracks() const { return tracks_; }
    void setRememberedChoice(std::function<std::int64_t()> choice);
    // A plain click calls `anchor` (then the start-position handler), a shift-click calls
    // `extend` instead, and so does every beat a drag from a click passes over; all with the
    // song-wide measure and the first track's beat at that moment.
    void setClickHandlers(std::function<void(int, int)> anchor,
                          std::function<void(int, int)> extend);

    const std::vector<view::TabStaff*>& staffWidgets() const { return staffWidgets_; }
    // The track of each staff in staffWidgets().
    const std::vector<std::int64_t>& staffTracks() const { return staffTracks_; }

private:
    QWidget* buildPage(const std::vector<QWidget*>& items);
    bool shows(std::size_t track) const;
    void beatClicked(std::int64_t track, int measure, int beat);
    // A drag from a clicked beat reached this one: the passage grows to it.
    void beatDragged(std::int64_t track, int measure, int beat);
    // The song-wide first-track position as the beat of `track` sounding with it.
    shell::Position onTrack(shell::Position songPosition, std::int64_t track) const;

    const ViewSettings& settings_;
    std::function<void(int, int)> startAt_;
    std::function<int()> pageHeight_;
    std::vector<view::TabStaff*> staffWidgets_;
    std::vector<std::int64_t> staffTracks_;
    // The song of the current view; its owner keeps it while the view exists.
    const song::Song* song_ = nullptr;
    // The track whose staves are being made.
    std::int64_t buildingTrack_ = 0;
    shell::TrackChoice tracks_;
    std::function<std::int64_t()> rememberedChoice_;
    std::function<void(int, int)> anchor_;
    std::function<void(int, int)> extend_;
    // Whether the press that led to the beat click being handled held Shift.
    bool shiftPressed_ = false;
    // Applies the passage shown to one staff; true when the staff must be redrawn.
    bool placePassage(view::TabStaff& staff, std::int64_t track) const;

    // The passage on show and whether it loops, for every staff made from now on as well.
    std::optional<playback::LoopRange> passage_;
    bool loopOn_ = false;
    // The scroll area of the current view, to follow the playing beat.
    QScrollArea* pageScroll_ = nullptr;
    HeadingDecorator decorate_;
};

} // namespace corvanta::app
