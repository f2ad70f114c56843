#pragma once

#include "playback/playback.h"
#include "song/song.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvanta::playback {

inline constexpr std::int64_t kMinTempo = 20;
inline constexpr std::int64_t kMaxTempo = 400;

// Moves a tempo into kMinTempo ... kMaxTempo.
std::int64_t clampTempo(std::int64_t bpm);

// The song's own tempo: its Tempo, or 120 when that is 0 or below (also without a song).
std::int64_t songTempo(const song::Song* song);

// Reads a typed tempo: white space trimmed at both ends, then an optional sign and decimal
// digits and nothing else, from kMinTempo to kMaxTempo. None otherwise.
std::optional<std::int64_t> parseTempoEntry(std::string_view text);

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

    void SetView(TempoView* view);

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
};

} // namespace corvanta::playback
