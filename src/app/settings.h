#pragma once

#include "app/preferences.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace corvanta::app {

// Preference keys of the application.
inline constexpr std::string_view kKeyLastFile = "last_file";
inline constexpr std::string_view kKeyViewMode = "view_mode";
inline constexpr std::string_view kKeyShowHeader = "show_header";
inline constexpr std::string_view kKeyShowRhythm = "show_rhythm";
inline constexpr std::string_view kKeyDarkMode = "dark_mode";
inline constexpr std::string_view kKeyPageWidth = "page_width";
inline constexpr std::string_view kKeyDisabledPlugins = "disabled_plugins";
inline constexpr std::string_view kKeyTempoOverrides = "tempo_overrides";
// Per-file mute and solo toggles of the tracks.
inline constexpr std::string_view kKeyTrackMixes = "track_mixes";
// The SoundFont file the band plays with; empty for the system's General MIDI one.
inline constexpr std::string_view kKeySoundFont = "sound_font";
// The main window's size and place, as Qt saves them, in Base64.
inline constexpr std::string_view kKeyWindowGeometry = "window_geometry";

inline constexpr std::string_view kViewSinglePage = "Single Page";
inline constexpr std::string_view kViewMultipage = "Multipage";

// The settings read once at start-up.
struct AppSettings
{
    std::string LastFile;
    std::string ViewMode{kViewSinglePage};
    bool ShowHeader = true;
    bool ShowRhythm = true;
    bool DarkMode = false;
    std::int64_t PageWidth = 800;
    std::set<std::string, std::less<>> DisabledPlugins;
    std::string SoundFont;
};

// Reads every key with its default; stored values are used as they are, unchecked.
AppSettings LoadSettings(const Preferences& prefs);

// The disabled-plugin list: names joined by "," without spaces. Reading trims blanks around each
// piece and drops empty pieces.
std::set<std::string, std::less<>> parseDisabledPlugins(std::string_view text);
std::string formatDisabledPlugins(const std::set<std::string, std::less<>>& names);
void SaveDisabledPlugins(Preferences& prefs, const std::set<std::string, std::less<>>& names);

// Per-file tempos, keyed by the file's URI text.
using TempoOverrides = std::map<std::string, std::int64_t>;

// Anything but a JSON object of integers reads as an empty map.
TempoOverrides decodeTempoOverrides(std::string_view text);
// Compact JSON, members in ascending byte order, "<", ">" and "&" escaped as \u003c, \u003e and
// \u0026. Empty when the map cannot be encoded (a name that is not valid UTF-8).
std::optional<std::string> encodeTempoOverrides(const TempoOverrides& overrides);

TempoOverrides loadTempoOverrides(const Preferences& prefs);
// Stores `tempo` for `uri`, or removes the member when `tempo` is 0 or less. When the map cannot
// be encoded nothing is written.
void SaveTempoForFile(Preferences& prefs, const std::string& uri, std::int64_t tempo);

// One file's track toggles: muted and soloed tracks, by index from 0.
struct TrackToggles
{
    std::vector<bool> Muted;
    std::vector<bool> Soloed;

    bool operator==(const TrackToggles&) const = default;
};

// Reads the toggles stored for `uri`; none when nothing (readable) is stored.
TrackToggles loadTrackToggles(const Preferences& prefs, const std::string& uri);
// Stores the toggles for `uri`, or removes the entry when no track is muted or soloed.
void SaveTrackToggles(Preferences& prefs, const std::string& uri, const TrackToggles& toggles);

} // namespace corvanta::app
