#include "shell/transport.h"

#include "playback/payloads.h"

namespace corvanta::shell {

using core::kBeatInMeasureEvent;
using core::kPlaybackSeekEvent;
using core::kPlaybackStopEvent;
using playback::playbackSeekPayload;

ToolbarLook toolbarLook(TransportState state)
{
    ToolbarLook look;
    look.tempoEnabled = state != TransportState::NoSong;
    switch (state) {
    case TransportState::NoSong:
        break;
    case TransportState::Ready:
        look.playEnabled = true;
        look.stopEnabled = true;
        break;
    case TransportState::Playing:
        look.stopEnabled = true;
        break;
    case TransportState::PlayingAfterContinue:
        look.playShown = false;
        look.stopEnabled = true;
        break;
    case TransportState::Stopped:
        look.playShown = false;
        look.continueShown = true;
        look.stopEnabled = true;
        look.stopText = "Reset";
        look.stopIcon = "mediaReplay";
        break;
    }
    return look;
}

TransportAction spaceAction(TransportState state)
{
    switch (state) {
    case TransportState::Ready:
        return TransportAction::Play;
    case TransportState::Stopped:
        return TransportAction::Continue;
    case TransportState::Playing:
    case TransportState::PlayingAfterContinue:
        return TransportAction::Stop;
    case TransportState::NoSong:
        break;
    }
    return TransportAction::None;
}

bool readCompleted(const core::EventData& data)
{
    if (!data)
        return false;
    const core::Value* v = core::find(*data, "completed");
    return v && v->isBool() && v->asBool();
}

std::optional<Position> readBeatPosition(const core::EventData& data)
{
    if (!data)
        return std::nullopt;
    const core::Value* measure = core::find(*data, "measure");
    const core::Value* beat = core::find(*data, "beat_in_measure");
    const std::int64_t m = measure && measure->isInt() ? measure->asInt() : 0;
    const std::int64_t b = beat && beat->isInt() ? beat->asInt() : 0;
    if (m <= 0 || b <= 0)
        return std::nullopt;
    return Position{m - 1, b - 1};
}

Transport::Transport(Playback& playback, core::EventBus& bus) : playback_(playback), bus_(bus) {}

Transport::~Transport()
{
    if (stopSubscription_ != 0)
        bus_.Off(kPlaybackStopEvent, stopSubscription_);
    if (beatSubscription_ != 0)
        bus_.Off(kBeatInMeasureEvent, beatSubscription_);
}

void Transport::SetView(TransportView* view)
{
    view_ = view;
    if (view_)
        view_->ShowToolbar(toolbarLook(state_));
}

void Transport::Subscribe(core::RunOnUiThread runOnUi)
{
    // Both handlers run on the publishing thread (the playback worker for beats and the end of
    // the song); they only read the payload there.
    stopSubscription_ = bus_.On(kPlaybackStopEvent, [this, runOnUi](const core::EventData& d) {
        const bool completed = readCompleted(d);
        runOnUi([this, completed] { PlaybackStopped(completed); });
    });
    beatSubscription_ = bus_.On(kBeatInMeasureEvent, [this, runOnUi](const core::EventData& d) {
        const std::optional<Position> pos = readBeatPosition(d);
        if (!pos)
            return;
        runOnUi([this, p = *pos] { BeatPlaying(p); });
    });
}

void Transport::FileOpened()
{
    // The old song must not go on over the new one, nor leave its position for Continue.
    playback_.Stop();
    exitStoppedState();
    ClearStartPosition();
    setState(TransportState::Ready);
}

void Transport::FileClosed()
{
    playback_.Stop();
    exitStoppedState();
    ClearStartPosition();
    setState(TransportState::NoSong);
}

void Transport::Play(const song::SongPtr& song)
{
    start(song, TransportState::Playing);
}

void Transport::Continue(const song::SongPtr& song)
{
    start(song, TransportState::PlayingAfterContinue);
}

void Transport::start(const song::SongPtr& song, TransportState playingState)
{
    if (!song)
        return;
    const Position from = start_.valid() ? start_ : Position{0, 0};
    const std::int64_t step = start_.valid() ? startStep_ : -1;
    // A run still going (a file was opened during playback) is stopped before the new look is
    // set, so its `playback.stop` cannot leave the toolbar in the stopped state while the new
    // run plays. StartFrom then finds nothing to stop.
    playback_.Stop();
    exitStoppedState();
    ClearStartPosition();
    setState(playingState);
    if (step >= 0)
        playback_.StartAt(song, step, from.measure, from.beat);
    else
        playback_.StartFrom(song, from.measure, from.beat);
}

void Transport::StopPressed()
{
    if (state_ != TransportState::Stopped) {
        // The toolbar follows when `playback.stop` arrives.
        playback_.Stop();
        return;
    }
    exitStoppedState();
    ClearStartPosition();
    setState(TransportState::Ready);
}

void Transport::SpacePressed(const song::SongPtr& song)
{
    switch (spaceAction(state_)) {
    case TransportAction::Play:
        Play(song);
        break;
    case TransportAction::Continue:
        Continue(song);
        break;
    case TransportAction::Stop:
        StopPressed();
        break;
    case TransportAction::None:
        break;
    }
}

void Transport::SetStartPosition(std::int64_t measure, std::int64_t beat)
{
    start_ = Position{measure, beat};
    startStep_ = -1;
    if (view_)
        view_->MarkStartBeat(start_);
    bus_.Emit(kPlaybackSeekEvent, playbackSeekPayload(measure, beat));
}

void Transport::ClearStartPosition()
{
    start_ = Position{};
    startStep_ = -1;
    playback_.ClearStoppedAt();
    if (view_)
        view_->MarkStartBeat(Position{});
}

void Transport::PlaybackStopped(bool completed)
{
    // Before the toolbar exists there is nothing to restore. Without a song the toolbar keeps
    // its empty look: an end-of-song event queued before the file was closed arrives late.
    if (!view_ || state_ == TransportState::NoSong)
        return;
    if (completed) {
        ClearStartPosition();
        view_->ShowPlayingBeat(Position{});
        setState(TransportState::Ready);
        return;
    }
    const Position stoppedAt = playback_.StoppedAt();
    if (!stoppedAt.valid()) {
        view_->ShowPlayingBeat(Position{});
        setState(TransportState::Ready);
        return;
    }
    // The playing highlight stays on the stopped beat, which becomes the start position.
    start_ = stoppedAt;
    startStep_ = playback_.StoppedStep();
    view_->MarkStartBeat(start_);
    setState(TransportState::Stopped);
}

void Transport::BeatPlaying(Position position)
{
    if (view_)
        view_->ShowPlayingBeat(position);
}

void Transport::exitStoppedState()
{
    if (view_)
        view_->ShowPlayingBeat(Position{});
}

void Transport::setState(TransportState state)
{
    state_ = state;
    if (view_)
        view_->ShowToolbar(toolbarLook(state_));
}

} // namespace corvanta::shell
