#pragma once

#include <string_view>

// The catalogue of event names on the bus. Plugins subscribe to these texts.
namespace corvanta::core {

// Shell: a score was opened, closed, or drawn anew.
inline constexpr std::string_view kFileOpenEvent = "file.open";
inline constexpr std::string_view kFileCloseEvent = "file.close";
inline constexpr std::string_view kRenderEvent = "render";

// Transport and sequencer.
inline constexpr std::string_view kPlaybackStartEvent = "playback.start";
inline constexpr std::string_view kPlaybackStopEvent = "playback.stop";
inline constexpr std::string_view kPlaybackSeekEvent = "playback.seek";
inline constexpr std::string_view kBeatEvent = "beat";
inline constexpr std::string_view kBeatInMeasureEvent = "beat.in_measure";
inline constexpr std::string_view kNoteEvent = "note";
inline constexpr std::string_view kMetronomePulseEvent = "beat.metronome_pulse";
// One click of the bar counted in before a run and before each loop pass.
inline constexpr std::string_view kCountInEvent = "playback.count_in";

} // namespace corvanta::core
