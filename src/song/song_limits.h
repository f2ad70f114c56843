#pragma once

#include "song/song.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What the readers accept of a file's numbers and how much song a file may expand to. Every
// reader passes its values through these, so a hostile file cannot hand a consumer a duration,
// metre or size that its arithmetic or memory cannot hold.
namespace corvanta::song {

// Sixteen whole notes: longer than any written beat.
inline constexpr std::int64_t kMaxBeatTicks = 16 * 4 * kTicksPerQuarter;
inline constexpr std::int64_t kMaxNumerator = 64;
inline constexpr std::int64_t kMaxDenominator = 128;
// More strings than any fretted instrument has; a tuning past this is cut to its first strings.
inline constexpr std::size_t kMaxTrackStrings = 32;
// Score files are small; anything larger is not one, and is refused before it is read whole.
inline constexpr std::uint64_t kMaxScoreFileBytes = 64ull << 20;

// A beat's length in 0 … kMaxBeatTicks; below 0 becomes 0 (which consumers read as a quarter).
std::int64_t clampBeatTicks(std::int64_t ticks);
// A numerator in 0 … kMaxNumerator (0 and below: not given).
std::int64_t clampNumerator(std::int64_t numerator);
// A denominator as the largest power of two not above it, at most kMaxDenominator
// (0 and below: not given).
std::int64_t clampDenominator(std::int64_t denominator);

// `s` with every byte sequence that is not well-formed UTF-8 replaced by U+FFFD.
std::string validUtf8(std::string_view s);

// Makes every text of the song valid UTF-8, so that no consumer (JSON, Qt, Lua) meets bytes it
// cannot take.
void repairSongText(Song& song);

// Counts what a reader has built against fixed caps and against what the input's size can
// honestly hold; the first count over budget names itself in the error.
class ReadBudget
{
public:
    // `inputBytes` is the size of the file as stored (before any decompression).
    explicit ReadBudget(std::size_t inputBytes);

    // Each returns false once the total would exceed its limit; `what()` then says which.
    bool addMeasures(std::uint64_t n) { return add(measures_, n, maxMeasures_, "measures"); }
    bool addBeats(std::uint64_t n) { return add(beats_, n, maxBeats_, "beats"); }
    bool addNotes(std::uint64_t n) { return add(notes_, n, maxNotes_, "notes"); }

    bool exceeded() const { return !what_.empty(); }
    // "score too large: more than N notes"; empty while within budget.
    const std::string& what() const { return what_; }

    std::uint64_t maxMeasures() const { return maxMeasures_; }
    std::uint64_t maxBeats() const { return maxBeats_; }
    std::uint64_t maxNotes() const { return maxNotes_; }

private:
    bool add(std::uint64_t& count, std::uint64_t n, std::uint64_t limit, const char* name);

    std::uint64_t maxMeasures_;
    std::uint64_t maxBeats_;
    std::uint64_t maxNotes_;
    std::uint64_t measures_ = 0;
    std::uint64_t beats_ = 0;
    std::uint64_t notes_ = 0;
    std::string what_;
};

// Limits of the decompressed GPIF document: its bytes, and its elements and attributes (each
// costs the XML parser far more memory than its bytes in the text).
struct XmlBudget
{
    std::size_t maxBytes;
    std::size_t maxNodes;
};

XmlBudget xmlBudget(std::size_t inputBytes);

} // namespace corvanta::song
