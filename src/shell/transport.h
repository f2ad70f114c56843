#pragma once

#include "core/event_bus.h"
#include "core/event_data.h"
#include "core/ui_thread.h"
#include "playback/playback.h"
#include "playback/position.h"
#include "song/song.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace corvanta::shell {

using playback::Playback;
using playback::Position;

enum class TransportState { NoSong, Ready, Playing, PlayingAfterContinue, Stopped };

// How the transport toolbar looks in one state.
struct ToolbarLook
{
    bool playShown = true;
    bool playEnabled = false;
    bool continueShown = false;
    bool stopEnabled = false;
    std::string_view stopText = "Stop";      // "Stop" or "Reset"
    std::string_view stopIcon = "mediaStop"; // "mediaStop" or "mediaReplay"
    bool tempoEnabled = false;               // the entry, the two arrows and the reset button

    bool operator==(const ToolbarLook&) const = default;
};

ToolbarLook toolbarLook(TransportState state);

enum class TransportAction { None, Play, Continue, Stop };

// What the Space key does in a state: the toolbar action it stands for, or nothing when that
// action's button is disabled.
TransportAction spaceAction(TransportState state);

// What the transport changes on screen. The shell implements it over its buttons and staff
// widgets; every call comes on the UI thread.
class TransportView
{
public:
    virtual ~TransportView() = default;
    virtual void ShowToolbar(const ToolbarLook& look) = 0;
    // Marks the chosen start beat on the staff that holds it and clears the mark elsewhere;
    // (-1, -1) clears every start mark.
    virtual void MarkStartBeat(Position songPosition) = 0;
    // Moves the playing highlight to the beat, clearing it on the other staves; (-1, -1)
    // clears it everywhere.
    virtual void ShowPlayingBeat(Position songPosition) = 0;
};

// "completed" of a `playback.stop` payload; missing or not a boolean reads as false.
bool readCompleted(const core::EventData& data);

// The 0-based position of a `beat.in_measure` payload, from "measure" and "beat_in_measure";
// none when either is missing, not an integer, or 0 or below.
std::optional<Position> readBeatPosition(const core::EventData& data);

// The transport's state machine: Play, Continue, Stop/Reset, the start position chosen by a
// click, and the reactions to `playback.stop` and `beat.in_measure`. Everything except the
// two bus handlers runs on the UI thread; the handlers only read the payload and hand the rest
// to the UI thread.
class Transport
{
public:
    Transport(Playback& playback, core::EventBus& bus);
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;
    // Removes the bus subscriptions made by Subscribe.
    ~Transport();

    // The view the transport drives; null (the toolbar does not exist yet) makes the
    // `playback.stop` reaction a no-op.
    void SetView(TransportView* view);

    // Subscribes the `playback.stop` and `beat.in_measure` handlers. `runOnUi` runs work at once
    // on the UI thread and queues it from any other thread.
    void Subscribe(core::RunOnUiThread runOnUi);

    // A file was opened: a running playback is stopped, its stopped position and the start
    // position are forgotten, and the toolbar is Ready.
    void FileOpened();
    // The file was closed: playback stopped, custom tempo cleared, No song.
    void FileClosed();

    // Play and Continue start from the start position (measure 0, beat 0 when none). Both do
    // nothing without a song. Continue hides Play while playing.
    void Play(const song::SongPtr& song);
    void Continue(const song::SongPtr& song);
    // The Stop button: "Reset" in the stopped state, otherwise the sequencer's stop operation.
    void StopPressed();
    // The Space key: the toolbar action spaceAction gives for the current state.
    void SpacePressed(const song::SongPtr& song);

    // A beat was clicked (0-based, song-wide): marks it and publishes `playback.seek`. Works in
    // every state; a running playback is not affected.
    void SetStartPosition(std::int64_t measure, std::int64_t beat);
    // Forgets the start position and the sequencer's stopped position and clears the marks.
    void ClearStartPosition();

    // The UI-thread half of the `playback.stop` handler.
    void PlaybackStopped(bool completed);
    // The UI-thread half of the `beat.in_measure` handler (0-based position).
    void BeatPlaying(Position position);

    TransportState State() const { return state_; }
    Position StartPosition() const { return start_; }

private:
    void start(const song::SongPtr& song, TransportState playingState);
    void exitStoppedState();
    void setState(TransportState state);

    Playback& playback_;
    core::EventBus& bus_;
    TransportView* view_ = nullptr;
    TransportState state_ = TransportState::NoSong;
    Position start_;
    // The road-map step of start_ when it is where playback stopped, so that Continue resumes in
    // the same pass of a repeat or after the same jump; -1 for a chosen beat.
    std::int64_t startStep_ = -1;
    std::int64_t stopSubscription_ = 0;
    std::int64_t beatSubscription_ = 0;
};

} // namespace corvanta::shell
