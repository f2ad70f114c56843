/*
 * Reads and writes the application's preferences. Plain values come back with their defaults, the
 * disabled-plugin set round-trips through a comma-separated string, and per-file tempos and track
 * toggles are each kept as one JSON object keyed by file URI under a single preference key. Saving
 * a tempo or one file's toggles is read-modify-write: the whole stored object is decoded, one
 * member is changed or removed, and the object is written back. Stored JSON that cannot be read
 * counts as empty, so the next save replaces it.
 */
#include "app/settings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

namespace corvanta::app {

namespace {

// Returns a view into `s`: "  a b \t" gives "a b", and an empty or all-blank input gives an empty
// view.
std::string_view trimBlanks(std::string_view s)
{
    constexpr std::string_view blanks = " \t\n\r\f\v";
    const auto first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(blanks);
    return s.substr(first, last - first + 1);
}

// JSON leaves these three as they are; writing them escaped keeps the stored text safe to
// embed in HTML or XML, and the outcome the same whichever encoder wrote it first.
std::string escapeMarkupCharacters(const std::string& json)
{
    std::string out;
    out.reserve(json.size());
    for (char c : json) {
        switch (c) {
        case '<':
            out += "\\u003c";
            break;
        case '>':
            out += "\\u003e";
            break;
        case '&':
            out += "\\u0026";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

AppSettings LoadSettings(const Preferences& prefs)
{
    AppSettings s;
    s.LastFile = prefs.String(kKeyLastFile, "");
    s.ViewMode = prefs.String(kKeyViewMode, kViewSinglePage);
    s.ShowHeader = prefs.Bool(kKeyShowHeader, true);
    s.ShowRhythm = prefs.Bool(kKeyShowRhythm, true);
    s.DarkMode = prefs.Bool(kKeyDarkMode, false);
    s.PageWidth = prefs.Int(kKeyPageWidth, 800);
    // A missing key gives "", which parses to an empty set.
    s.DisabledPlugins = parseDisabledPlugins(prefs.String(kKeyDisabledPlugins, ""));
    s.SoundFont = prefs.String(kKeySoundFont, "");
    return s;
}

// Splits on every comma: " a, ,b,a" yields " a" → "a", " " → dropped, "b", and a second "a" that
// the set collapses, giving {"a", "b"}.
std::set<std::string, std::less<>> parseDisabledPlugins(std::string_view text)
{
    std::set<std::string, std::less<>> names;
    while (true) {
        const auto comma = text.find(',');
        // substr(0, npos) takes the rest of the text, so the last piece is handled by the same
        // step.
        const std::string_view piece = trimBlanks(text.substr(0, comma));
        if (!piece.empty())
            names.emplace(piece);
        if (comma == std::string_view::npos)
            break;
        // A trailing comma, as in "a,", leaves an empty final piece, which is dropped on the next
        // pass.
        text.remove_prefix(comma + 1);
    }
    return names;
}

std::string formatDisabledPlugins(const std::set<std::string, std::less<>>& names)
{
    std::string out;
    // The set iterates in ascending order, so the same names always format to the same string.
    for (const auto& n : names) {
        if (!out.empty())
            out += ',';
        out += n;
    }
    return out;
}

void SaveDisabledPlugins(Preferences& prefs, const std::set<std::string, std::less<>>& names)
{
    prefs.SetString(kKeyDisabledPlugins, formatDisabledPlugins(names));
}

TempoOverrides decodeTempoOverrides(std::string_view text)
{
    // Parsing without exceptions turns malformed text into a discarded value, which is not an
    // object and so reads as an empty map.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!doc.is_object())
        return {};
    TempoOverrides out;
    for (const auto& [uri, value] : doc.items()) {
        // A value above the int64 range rejects the whole map, not just this member:
        // 9223372036854775808 gives {}.
        if (value.is_number_unsigned()) {
            const auto u = value.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return {};
            out[uri] = static_cast<std::int64_t>(u);
        } else if (value.is_number_integer()) {
            out[uri] = value.get<std::int64_t>();
        } else {
            return {};
        }
    }
    return out;
}

// dump() throws a type error when a key is not valid UTF-8, which is turned into nullopt instead
// of escaping the caller.
std::optional<std::string> encodeTempoOverrides(const TempoOverrides& overrides)
{
    // std::map orders std::string keys by unsigned byte comparison, which is the order wanted.
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [uri, tempo] : overrides)
        doc[uri] = tempo;
    try {
        return escapeMarkupCharacters(doc.dump());
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

TempoOverrides loadTempoOverrides(const Preferences& prefs)
{
    // With nothing stored the default "{}" decodes to an empty map.
    return decodeTempoOverrides(prefs.String(kKeyTempoOverrides, "{}"));
}

void SaveTempoForFile(Preferences& prefs, const std::string& uri, std::int64_t tempo)
{
    // The stored map is decoded first so that other files' tempos are written back unchanged.
    TempoOverrides overrides = loadTempoOverrides(prefs);
    if (tempo <= 0)
        overrides.erase(uri);
    else
        overrides[uri] = tempo;
    // When encoding fails the preference keeps its previous text.
    if (auto text = encodeTempoOverrides(overrides))
        prefs.SetString(kKeyTempoOverrides, *text);
}

namespace {

// The stored form: {"<uri>": {"muted": [0, 3], "soloed": [1]}}, track indexes from 0.
nlohmann::json indexesOf(const std::vector<bool>& flags)
{
    // Stores only the set positions: {false, true, false, true} becomes [1, 3].
    nlohmann::json out = nlohmann::json::array();
    for (std::size_t i = 0; i < flags.size(); ++i)
        if (flags[i])
            out.push_back(i);
    return out;
}

// Rebuilds the flags from indexes: [3, 1] gives {false, true, false, true}, its length the highest
// index plus one. Negative, fractional or out-of-range entries are skipped, and a non-array gives
// an empty vector.
std::vector<bool> flagsOf(const nlohmann::json& list)
{
    std::vector<bool> out;
    if (!list.is_array())
        return out;
    for (const auto& v : list) {
        // Track counts are small; anything else is not ours.
        if (!v.is_number_unsigned() || v.get<std::uint64_t>() >= 1000)
            continue;
        const auto i = static_cast<std::size_t>(v.get<std::uint64_t>());
        // Grows only, so listing a low index after a higher one keeps the earlier flags.
        if (out.size() <= i)
            out.resize(i + 1, false);
        out[i] = true;
    }
    return out;
}

nlohmann::json allToggles(const Preferences& prefs)
{
    // A missing key gives "", which fails to parse; any non-object falls back to an empty object
    // so that saving can add members to it.
    nlohmann::json doc = nlohmann::json::parse(prefs.String(kKeyTrackMixes, ""), nullptr, false);
    return doc.is_object() ? doc : nlohmann::json::object();
}

} // namespace

TrackToggles loadTrackToggles(const Preferences& prefs, const std::string& uri)
{
    const nlohmann::json doc = allToggles(prefs);
    const auto it = doc.find(uri);
    // A missing member or one that is not an object gives two empty vectors; a missing "muted" or
    // "soloed" reads as null, which flagsOf turns into an empty vector.
    if (it == doc.end() || !it->is_object())
        return {};
    return {flagsOf(it->value("muted", nlohmann::json())),
            flagsOf(it->value("soloed", nlohmann::json()))};
}

void SaveTrackToggles(Preferences& prefs, const std::string& uri, const TrackToggles& toggles)
{
    // The other files' entries are read first and written back untouched.
    nlohmann::json doc = allToggles(prefs);
    const auto any = [](const std::vector<bool>& v) {
        return std::find(v.begin(), v.end(), true) != v.end();
    };
    if (any(toggles.Muted) || any(toggles.Soloed))
        doc[uri] = {{"muted", indexesOf(toggles.Muted)}, {"soloed", indexesOf(toggles.Soloed)}};
    else
        doc.erase(uri);
    // Compact output; the replace handler substitutes invalid UTF-8 instead of throwing, so this
    // write does not fail the way encodeTempoOverrides can.
    prefs.SetString(kKeyTrackMixes,
                    doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

} // namespace corvanta::app
