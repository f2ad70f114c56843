#pragma once

#include "core/preferences.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace corvanta::shell {

// Preference key of the per-file track choices: a JSON object from file URI to track index.
inline constexpr std::string_view kKeyTrackChoices = "track_choices";

// Which tracks the page view shows, and which track the playing highlight and the scrolling
// follow: the shown track, or in the all-tracks view the track the user last clicked (the first
// until then). UI thread only.
class TrackChoice
{
public:
    static constexpr std::int64_t kAllTracks = -1;

    // A new song of `trackCount` tracks, showing `shown` (kAllTracks or a track index; one
    // that the song does not have shows all tracks).
    void Reset(std::int64_t trackCount, std::int64_t shown = kAllTracks);

    std::int64_t TrackCount() const { return count_; }
    // kAllTracks or the index of the one track shown.
    std::int64_t Shown() const { return shown_; }
    bool ShowsAll() const { return shown_ == kAllTracks; }
    // The track the highlight and the scrolling follow; kAllTracks only without tracks.
    std::int64_t Followed() const;

    // Shows one track, or all with kAllTracks; false when nothing changed or the track does not
    // exist.
    bool Show(std::int64_t track);
    // A beat of `track` was clicked: in the all-tracks view the highlight follows it from now on.
    void Clicked(std::int64_t track);
    // Up and Down: the previous or next track, no further than the first or last. In the
    // one-track view it changes the track shown, in the all-tracks view the track followed.
    // False when nothing changed.
    bool Step(std::int64_t delta);

private:
    std::int64_t count_ = 0;
    std::int64_t shown_ = kAllTracks;
    std::int64_t clicked_ = 0;
};

// The track choice remembered for a file; kAllTracks when none is.
std::int64_t LoadTrackChoice(const core::Preferences& prefs, const std::string& uri);
// Remembers the choice for a file; kAllTracks forgets it. An unreadable stored map is replaced.
void SaveTrackChoice(core::Preferences& prefs, const std::string& uri, std::int64_t shown);

} // namespace corvanta::shell
