/*
 * Drives the tempo entry and its buttons. Adjust, ApplyFromEntry and Reset turn a user action into
 * a custom tempo on the playback, show it, and hand the file's override to the save callback.
 * FollowPlayback subscribes to beat and stop events, and its handlers queue ShowPlayingTempo or
 * PlaybackStopped onto the UI thread. setTempo_ and playingShown_ decide which of the two tempos
 * the entry shows. With a null view, state still changes but nothing is drawn.
 */
#include "shell/tempo_control.h"

#include "playback/payloads.h"

#include <utility>

namespace corvanta::shell {

using core::kBeatInMeasureEvent;
using core::kPlaybackStopEvent;
using playback::clampTempo;
using playback::parseTempoEntry;
using playback::songTempo;

TempoControl::TempoControl(Playback& playback, SaveTempoForFile save)
    : playback_(playback), save_(std::move(save))
{
}

TempoControl::~TempoControl()
{
    // A subscription id of 0 means FollowPlayback never subscribed, so there is nothing to remove.
    if (bus_ && beatSubscription_ != 0)
        bus_->Off(kBeatInMeasureEvent, beatSubscription_);
    if (bus_ && stopSubscription_ != 0)
        bus_->Off(kPlaybackStopEvent, stopSubscription_);
}

void TempoControl::SetView(TempoView* view)
{
    view_ = view;
}

void TempoControl::FollowPlayback(core::EventBus& bus, core::RunOnUiThread runOnUi)
{
    bus_ = &bus;
    beatSubscription_ = bus.On(kBeatInMeasureEvent, [this, runOnUi](const core::EventData&) {
        // The tempo is read on the publishing thread and copied into the UI task, so the UI half
        // never queries the playback itself.
        const std::int64_t bpm = playback_.PlayingBPM();
        runOnUi([this, bpm] { ShowPlayingTempo(bpm); });
    });
    stopSubscription_ = bus.On(kPlaybackStopEvent, [this, runOnUi](const core::EventData&) {
        runOnUi([this] { PlaybackStopped(); });
    });
}

void TempoControl::ShowPlayingTempo(std::int64_t bpm)
{
    // Only a change is shown, so that a tempo typed while playing stays visible until the song
    // itself changes tempo.
    if (!enabled_ || bpm <= 0 || bpm == playingShown_)
        return;
    playingShown_ = bpm;
    if (view_)
        view_->ShowTempoText(std::to_string(bpm));
}

void TempoControl::PlaybackStopped()
{
    // Zeroing lets the next run show its first playing tempo even when it equals the last one
    // shown.
    playingShown_ = 0;
    if (enabled_ && setTempo_ > 0 && view_)
        view_->ShowTempoText(std::to_string(setTempo_));
}

void TempoControl::Enable(std::int64_t bpm)
{
    enabled_ = true;
    show(bpm);
    if (view_)
        view_->SetTempoControlsEnabled(true);
}

void TempoControl::Disable()
{
    enabled_ = false;
    // A stop event that arrives after Disable finds setTempo_ at 0 and leaves "---" on show.
    setTempo_ = 0;
    playingShown_ = 0;
    if (!view_)
        return;
    view_->ShowTempoText("---");
    view_->SetTempoControlsEnabled(false);
}

void TempoControl::Adjust(std::int64_t step, const song::Song* song, const std::string& fileURI)
{
    if (!song)
        return;
    // Example: an effective tempo of 120 and a step of +5 apply clampTempo(125).
    Apply(clampTempo(playback_.EffectiveBPM(song) + step), song, fileURI);
}

void TempoControl::ApplyFromEntry(std::string_view text, const song::Song* song,
                                  const std::string& fileURI)
{
    if (!song)
        return;
    if (const std::optional<std::int64_t> bpm = parseTempoEntry(text))
        Apply(*bpm, song, fileURI);
    else
        show(playback_.EffectiveBPM(song));
}

void TempoControl::Apply(std::int64_t bpm, const song::Song* song, const std::string& fileURI)
{
    playback_.SetCustomBPM(bpm);
    show(bpm);
    // The custom tempo is set and shown even when there is nothing to save to: no file, no song or
    // no callback.
    if (fileURI.empty() || !song || !save_)
        return;
    // The song's own tempo needs no override: storing it would pin the file to today's value.
    save_(fileURI, bpm == songTempo(song) ? 0 : bpm);
}

void TempoControl::Reset(const song::Song* song, const std::string& fileURI)
{
    if (!song)
        return;
    // 0 removes the custom tempo, so the song's own tempo plays and is shown.
    playback_.SetCustomBPM(0);
    show(songTempo(song));
    if (!fileURI.empty() && save_)
        save_(fileURI, 0);
}

void TempoControl::show(std::int64_t bpm)
{
    setTempo_ = bpm;
    if (view_)
        view_->ShowTempoText(std::to_string(bpm));
}

} // namespace corvanta::shell
