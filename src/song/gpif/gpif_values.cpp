/*
 * Turns GPIF texts for keys, rhythms, directions and alternate endings into model values. Key
 * names come from fixed rows indexed by the absolute accidental count. Rhythm lengths come from a
 * name-to-ticks table, adjusted by dots and up to two tuplets, and ending lists become bit sets.
 * Input that does not parse gives an empty or default result rather than an error.
 */
#include "song/gpif/gpif_values.h"

#include "song/gpif/gpif_text.h"
#include "song/song.h"
#include "song/song_limits.h"

#include <array>
#include <utility>

namespace corvanta::song::gpif {
namespace {

using KeyRow = std::array<const char*, 7>;
// Each row is indexed by the number of accidentals, 0 to 6, so index 0 is the key with none.
constexpr KeyRow kMajorSharps = {"C", "G", "D", "A", "E", "B", "F#"};
constexpr KeyRow kMajorFlats = {"C", "F", "Bb", "Eb", "Ab", "Db", "Gb"};
constexpr KeyRow kMinorSharps = {"Am", "Em", "Bm", "F#m", "C#m", "G#m", "D#m"};
constexpr KeyRow kMinorFlats = {"Am", "Dm", "Gm", "Cm", "Fm", "Bbm", "Ebm"};

// Ticks per note value; a quarter is 960 and each step down halves it. A name not in this table
// leaves gp6RhythmTicks at 960.
constexpr std::pair<std::string_view, std::int64_t> kNoteValues[] = {
    {"Long", 15360}, {"DoubleWhole", 7680}, {"Whole", 3840}, {"Half", 1920}, {"Quarter", 960},
    {"Eighth", 480}, {"16th", 240},         {"32nd", 120},   {"64th", 60},   {"128th", 30},
};

// Applies a tuplet num:den when both are integers and num is positive.
void applyTuplet(std::int64_t& ticks, std::string_view num, std::string_view den)
{
    num = trim(num);
    if (num.empty())
        return;
    const auto n = parseInt(num);
    const auto d = parseTrimmedInt(den);
    if (!n || !d || *n <= 0)
        return;
    std::int64_t scaled = 0;
    // A hostile denominator must not overflow; such a tuplet is as unreadable as a non-number.
    if (__builtin_mul_overflow(ticks, *d, &scaled))
        return;
    // Multiplies by den, then divides by num: 1440 ticks with 3:2 gives 2880 / 3 = 960, with
    // integer division truncating toward zero.
    ticks = scaled / *n;
}

} // namespace

std::string gp6KeyName(std::string_view accidentalCount, std::string_view transposeAs,
                       std::string_view mode)
{
    const auto count = parseInt(accidentalCount);
    if (!count)
        return {};
    const bool minor = mode == "Minor" || mode == "1";
    std::int64_t n = *count;
    // Checked before negating: the most negative count has no positive counterpart.
    if (n < -6 || n > 6)
        return {};
    // A negative count always selects flats, whatever transposeAs says; -3 in major picks row[3]
    // of the flat row, "Eb major".
    const bool flats = transposeAs == "Flats" || n < 0;
    if (n < 0)
        n = -n;
    const KeyRow& row =
        minor ? (flats ? kMinorFlats : kMinorSharps) : (flats ? kMajorFlats : kMajorSharps);
    return std::string(row[static_cast<std::size_t>(n)]) + (minor ? " minor" : " major");
}

std::int64_t gp6RhythmTicks(std::string_view, std::string_view noteValue, std::string_view dots,
                            std::string_view tupletNum, std::string_view tupletDen,
                            std::string_view secondaryNum, std::string_view secondaryDen)
{
    std::int64_t base = 960;
    noteValue = trim(noteValue);
    for (const auto& [name, ticks] : kNoteValues) {
        if (name == noteValue) {
            base = ticks;
            break;
        }
    }
    std::int64_t result = base;
    // Each dot adds half the previous addend: a quarter with one dot is 960 + 480 = 1440, and with
    // two dots 1440 + 240 = 1680. On 960 the halving reaches 0 after ten dots, which ends the
    // loop.
    if (const auto d = parseTrimmedInt(dots); d && *d >= 1) {
        std::int64_t addend = base;
        // Past a few dots the addend is 0 anyway; the bound keeps a hostile count cheap.
        for (std::int64_t i = 0; i < *d && addend > 0; ++i) {
            addend /= 2;
            result += addend;
        }
    }
    applyTuplet(result, tupletNum, tupletDen);
    applyTuplet(result, secondaryNum, secondaryDen);
    return clampBeatTicks(result);
}

std::string_view directionText(std::string_view word)
{
    if (const auto kind = directionKindFromName(word))
        return directionKindText(*kind);
    return {};
}

std::int64_t alternateEndingBits(std::string_view text)
{
    std::int64_t bits = 0;
    std::string normalised(text);
    // Commas become spaces, so "1,3" and "1 3" split the same way and both give 1 | 4 = 5. Words
    // outside 1 to 64 are skipped, which keeps the shift within 0 to 63.
    for (char& c : normalised) {
        if (c == ',')
            c = ' ';
    }
    forEachWord(normalised, [&](std::string_view w) {
        if (const auto n = parseInt(w); n && *n >= 1 && *n <= 64)
            bits |= static_cast<std::int64_t>(UINT64_C(1) << (*n - 1));
    });
    return bits;
}

} // namespace corvanta::song::gpif
