/*
 * Holds which track the page view shows and which track the highlight follows, and remembers that
 * choice per file. Show, Clicked and Step update the shown track and the last clicked track, and
 * Followed derives the followed track from both. LoadTrackChoice and SaveTrackChoice read and
 * rewrite one JSON object, keyed by file URI, kept under a single preference key.
 */
#include "shell/track_choice.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace corvanta::shell {

void TrackChoice::Reset(std::int64_t trackCount, std::int64_t shown)
{
    // A negative count becomes 0, so every shown value then falls back to kAllTracks.
    count_ = std::max<std::int64_t>(trackCount, 0);
    // Example: with 3 tracks, a shown value of 5 shows all tracks.
    shown_ = shown >= 0 && shown < count_ ? shown : kAllTracks;
    clicked_ = 0;
}

std::int64_t TrackChoice::Followed() const
{
    if (count_ == 0)
        return kAllTracks;
    return shown_ != kAllTracks ? shown_ : clicked_;
}

bool TrackChoice::Show(std::int64_t track)
{
    if (track != kAllTracks && (track < 0 || track >= count_))
        return false;
    if (track == shown_)
        return false;
    // Going back to all tracks keeps following the track that was on show.
    if (track == kAllTracks && shown_ != kAllTracks)
        clicked_ = shown_;
    shown_ = track;
    return true;
}

void TrackChoice::Clicked(std::int64_t track)
{
    if (track >= 0 && track < count_)
        clicked_ = track;
}

bool TrackChoice::Step(std::int64_t delta)
{
    if (count_ == 0)
        return false;
    // Example: with 4 tracks, following track 3 with a delta of +1 clamps to 3, so nothing
    // changes.
    const std::int64_t next = std::clamp<std::int64_t>(Followed() + delta, 0, count_ - 1);
    if (next == Followed())
        return false;
    if (shown_ == kAllTracks)
        clicked_ = next;
    else
        shown_ = next;
    return true;
}

namespace {

nlohmann::json readChoices(const core::Preferences& prefs)
{
    // Unparsable text yields a non-object value here; it is replaced by an empty object, so the
    // next save overwrites the damaged map.
    nlohmann::json all = nlohmann::json::parse(prefs.String(kKeyTrackChoices, "{}"), nullptr,
                                               /*allow_exceptions=*/false);
    if (!all.is_object())
        return nlohmann::json::object();
    return all;
}

} // namespace

std::int64_t LoadTrackChoice(const core::Preferences& prefs, const std::string& uri)
{
    const nlohmann::json all = readChoices(prefs);
    const auto it = all.find(uri);
    if (it == all.end() || !it->is_number_integer())
        return TrackChoice::kAllTracks;
    const auto track = it->get<std::int64_t>();
    // A stored index beyond the song's tracks is returned as is; Reset turns it into all tracks.
    return track >= 0 ? track : TrackChoice::kAllTracks;
}

void SaveTrackChoice(core::Preferences& prefs, const std::string& uri, std::int64_t shown)
{
    if (uri.empty())
        return;
    nlohmann::json all = readChoices(prefs);
    if (shown < 0)
        all.erase(uri);
    else
        all[uri] = shown;
    // A URI that is not valid UTF-8 cannot be written as JSON; the choice is then not kept.
    std::string text;
    try {
        text = all.dump();
    } catch (const nlohmann::json::exception&) {
        return;
    }
    prefs.SetString(kKeyTrackChoices, text);
}

} // namespace corvanta::shell
