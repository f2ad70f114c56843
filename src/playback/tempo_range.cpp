/*
 * Tempo helpers for the tempo entry: clamping to the allowed range, the song's own tempo with a
 * fallback of 120, and parsing of typed text. The text is trimmed of ASCII white space and may
 * carry one sign; only digits may follow before the range is checked.
 */
#include "playback/tempo_range.h"

#include <algorithm>
#include <charconv>

namespace corvanta::playback {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::int64_t clampTempo(std::int64_t bpm)
{
    return std::clamp(bpm, kMinTempo, kMaxTempo);
}

std::int64_t songTempo(const song::Song* song)
{
    return song ? song::effectiveTempo(song->Tempo) : 120;
}

std::optional<std::int64_t> parseTempoEntry(std::string_view text)
{
    std::string_view s = trim(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // from_chars would accept a second sign; only digits may follow the one we took.
    if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // A digit string too long for int64 makes from_chars report result_out_of_range and is
    // rejected here.
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    // Leading zeros pass ("0090" is 90), but any negative value and "-0" fail the range check
    // below, since kMinTempo is 20.
    if (negative)
        value = -value;
    if (value < kMinTempo || value > kMaxTempo)
        return std::nullopt;
    return value;
}

} // namespace corvanta::playback
