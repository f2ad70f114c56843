#include "song/song_limits.h"

#include <algorithm>
#include <bit>

namespace corvanta::song {

namespace {

// Measures, beats and notes a file may expand to: a floor that any real score stays far below,
// plus a share of the stored size (real files hold well under one beat or note per byte), and
// a hard cap that keeps the song within a few hundred megabytes whatever the input.
constexpr std::uint64_t kMeasureFloor = 200'000;
constexpr std::uint64_t kMeasuresPerByte = 16;
constexpr std::uint64_t kMeasureCap = 1'000'000;
constexpr std::uint64_t kEventFloor = 100'000;
constexpr std::uint64_t kEventsPerByte = 4;
constexpr std::uint64_t kEventCap = 500'000;

// The GPIF document of a real score is at most some 30 times its stored size and holds about
// two or three elements and attributes per stored byte.
constexpr std::size_t kXmlBytesFloor = std::size_t{2} << 20;
constexpr std::size_t kXmlBytesPerByte = 100;
constexpr std::size_t kXmlBytesCap = std::size_t{64} << 20;
constexpr std::size_t kXmlNodeFloor = 100'000;
constexpr std::size_t kXmlNodesPerByte = 16;
constexpr std::size_t kXmlNodeCap = 1'500'000;

std::uint64_t scaled(std::uint64_t floor, std::uint64_t perByte, std::uint64_t bytes,
                     std::uint64_t cap)
{
    if (bytes > cap / perByte)
        return cap;
    return std::min(cap, floor + perByte * bytes);
}

void appendReplacement(std::string& out)
{
    out += "\xEF\xBF\xBD";
}

// Length of the well-formed UTF-8 sequence at s[i], or 0 when there is none.
std::size_t sequenceLength(std::string_view s, std::size_t i)
{
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80)
        return 1;
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0)
            lo = 0xA0; // no overlong forms
        else if (c == 0xED)
            hi = 0x9F; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F; // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (s.size() - i < len)
        return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto cc = static_cast<unsigned char>(s[i + k]);
        if (cc < (k == 1 ? lo : 0x80) || cc > (k == 1 ? hi : 0xBF))
            return 0;
    }
    return len;
}

void repair(std::string& s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t n = sequenceLength(s, i);
        if (n == 0)
            break;
        i += n;
    }
    if (i < s.size())
        s = validUtf8(s);
}

} // namespace

std::int64_t clampBeatTicks(std::int64_t ticks)
{
    return std::clamp<std::int64_t>(ticks, 0, kMaxBeatTicks);
}

std::int64_t clampNumerator(std::int64_t numerator)
{
    return std::clamp<std::int64_t>(numerator, 0, kMaxNumerator);
}

std::int64_t clampDenominator(std::int64_t denominator)
{
    if (denominator <= 0)
        return 0;
    return static_cast<std::int64_t>(std::bit_floor(
        static_cast<std::uint64_t>(std::min<std::int64_t>(denominator, kMaxDenominator))));
}

std::string validUtf8(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t n = sequenceLength(s, i);
        if (n == 0) {
            appendReplacement(out);
            ++i;
            continue;
        }
        out.append(s.substr(i, n));
        i += n;
    }
    return out;
}

void repairSongText(Song& song)
{
    for (std::string* s : {&song.Title, &song.Subtitle, &song.Artist, &song.Album, &song.TempoText,
                           &song.TimeSignature, &song.KeySignature})
        repair(*s);
    for (Track& t : song.Tracks) {
        repair(t.Name);
        for (std::string& name : t.Tuning)
            repair(name);
        for (MeasureData& m : t.Measures) {
            repair(m.Chord);
            repair(m.Direction);
            for (BeatData& b : m.Beats)
                repair(b.Chord);
        }
    }
}

ReadBudget::ReadBudget(std::size_t inputBytes)
    : maxMeasures_(scaled(kMeasureFloor, kMeasuresPerByte, inputBytes, kMeasureCap)),
      maxBeats_(scaled(kEventFloor, kEventsPerByte, inputBytes, kEventCap)),
      maxNotes_(scaled(kEventFloor, kEventsPerByte, inputBytes, kEventCap))
{
}

bool ReadBudget::add(std::uint64_t& count, std::uint64_t n, std::uint64_t limit, const char* name)
{
    if (exceeded())
        return false;
    if (n > limit - std::min(count, limit)) {
        what_ = "score too large: more than " + std::to_string(limit) + " " + name;
        return false;
    }
    count += n;
    return true;
}

XmlBudget xmlBudget(std::size_t inputBytes)
{
    return {
        static_cast<std::size_t>(
            scaled(kXmlBytesFloor, kXmlBytesPerByte, inputBytes, kXmlBytesCap)),
        static_cast<std::size_t>(scaled(kXmlNodeFloor, kXmlNodesPerByte, inputBytes, kXmlNodeCap))};
}

} // namespace corvanta::song
