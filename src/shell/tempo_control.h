#pragma once

#include "core/event_bus.h"
#include "core/ui_thread.h"
#include "playback/playback.h"
#include "playback/tempo_range.h"
#include "song/song.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvanta::shell {

using playback::Playback;

// What the tempo controls change on screen; called on the UI thread.
class TempoView
{
public:
    virtual ~TempoView() = default;
    virtual void ShowTempoText(const std::string& text) = 0;
    // The entry, the two arrow buttons and the reset button together.
    virtual void SetTempoControlsEnabled(bool enabled) = 0;
};

// Stores (tempo above 0) or removes (0) the tempo override of one file.
using SaveTempoForFile = std::function<void(const std::string& uri, std::int64_t tempo)>;

// The tempo controls: arrows, typed entry and reset, with per-file overrides. All operations
// run on the UI thread; Adjust, ApplyFromEntry and Reset do nothing without a song.
class TempoControl
{
public:
    TempoControl(Playback& playback, SaveTempoForFile save);
    TempoControl(const TempoControl&) = delete;
    TempoControl& operator=(const TempoControl&) = delete;
    // Removes the bus subscriptions made by FollowPlayback.
    ~TempoControl();

    void SetView(TempoView* view);

    // While a song plays, the entry shows the tempo being played, which follows the song's tempo
    // changes; when it stops, the entry shows the set tempo again. The handlers run on the
    // playback worker and hand the change to the UI thread through `runOnUi`.
    void FollowPlayback(core::EventBus& bus, core::RunOnUiThread runOnUi);
    // The UI-thread halves of those handlers: the tempo of the beat now playing (0 when none),
    // and the end of a run.
    void ShowPlayingTempo(std::int64_t bpm);
    void PlaybackStopped();

    // Shows `bpm` and enables the controls.
    void Enable(std::int64_t bpm);
    // Shows "---" and disables the controls.
    void Disable();

    // The effective tempo plus `step`, kept within the limits.
    void Adjust(std::int64_t step, const song::Song* song, const std::string& fileURI);
    // Applies a typed tempo; an unreadable or out-of-range text shows the effective tempo again.
    void ApplyFromEntry(std::string_view text, const song::Song* song, const std::string& fileURI);
    // Sets the custom tempo and stores it for the file, or removes the file's override when it
    // equals the song's own tempo.
    void Apply(std::int64_t bpm, const song::Song* song, const std::string& fileURI);
    // Back to the song's own tempo; the file's override is removed.
    void Reset(const song::Song* song, const std::string& fileURI);

private:
    void show(std::int64_t bpm);

    Playback& playback_;
    SaveTempoForFile save_;
    TempoView* view_ = nullptr;
    core::EventBus* bus_ = nullptr;
    std::int64_t beatSubscription_ = 0;
    std::int64_t stopSubscription_ = 0;
    // UI thread only: whether the controls are enabled, the tempo last set (shown when no song
    // plays) and the playing tempo on show (0 when none).
    bool enabled_ = false;
    std::int64_t setTempo_ = 0;
    std::int64_t playingShown_ = 0;
};

} // namespace corvanta::shell
