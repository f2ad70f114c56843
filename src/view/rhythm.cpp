/*
 * Reads tick durations as written note values and groups a measure's beats for beams and tuplet
 * brackets. noteValueOf tries exact plain and dotted values first, then tuplets within a tick, and
 * otherwise falls back to the longest plain value that fits. beamGroups and tupletGroups each walk
 * the beats once, adding effective durations to track where each beat starts, and both measure the
 * metre through beamGroupTicks.
 */
#include "view/rhythm.h"

#include <array>
#include <cstdlib>

namespace corvanta::view {

namespace {

// Longest first, so the fallback in noteValueOf stops at the longest plain value that fits.
constexpr std::array<int, 8> kBases = {1, 2, 4, 8, 16, 32, 64, 128};
constexpr std::array<int, 9> kTuplets = {3, 5, 6, 7, 9, 10, 11, 12, 13};

std::int64_t plainTicks(int base, int dots)
{
    // With t the plain length, each dot adds half of the previous addition: one dot gives 1.5 t,
    // two give 1.75 t, with integer halving.
    const std::int64_t t = 4 * song::kTicksPerQuarter / base;
    std::int64_t total = t;
    std::int64_t add = t / 2;
    for (int d = 0; d < dots; ++d, add /= 2)
        total += add;
    return total;
}

// The largest power of two below the tuplet: 3 gives 2, while 5, 6 and 7 give 4, and 9 to 13 give
// 8.
int normalOf(int tuplet)
{
    int n = 1;
    while (n * 2 < tuplet)
        n *= 2;
    return n;
}

// Readers round tuplet lengths to whole ticks, so a tick either way still matches.
bool near(std::int64_t a, std::int64_t b)
{
    return std::llabs(a - b) <= 1;
}

} // namespace

NoteValue noteValueOf(std::int64_t ticks)
{
    const std::int64_t d = song::effectiveDuration(ticks);
    // Exact plain matches come first, so a length that is plain and also within a tick of some
    // tuplet is read as plain.
    for (int dots = 0; dots <= 2; ++dots) {
        for (int base : kBases) {
            if (plainTicks(base, dots) == d)
                return {base, dots, 1, 1};
        }
    }
    for (int tuplet : kTuplets) {
        const int normal = normalOf(tuplet);
        for (int dots = 0; dots <= 1; ++dots) {
            for (int base : kBases) {
                // For a triplet eighth, an eighth times 2 over 3 is a third of a quarter, which
                // integer division truncates; near absorbs that tick.
                if (near(plainTicks(base, dots) * normal / tuplet, d))
                    return {base, dots, tuplet, normal};
            }
        }
    }
    for (int base : kBases) {
        // A length between a half and a whole is written as a half; one shorter than every base
        // falls through to a 128th.
        if (plainTicks(base, 0) <= d)
            return {base, 0, 1, 1};
    }
    return {128, 0, 1, 1};
}

int beamCount(const NoteValue& v)
{
    int count = 0;
    // Halves down to a quarter: 8 gives 1, 16 gives 2, 32 gives 3, and 4 or longer gives 0.
    for (int b = v.base; b > 4; b /= 2)
        ++count;
    return count;
}

std::int64_t beamGroupTicks(std::int64_t numerator, std::int64_t denominator)
{
    const std::int64_t num = numerator < 1 ? 4 : numerator;
    const std::int64_t den = denominator < 1 ? 4 : denominator;
    const std::int64_t unit = 4 * song::kTicksPerQuarter / den;
    // Compound metres (6/8, 9/8, 12/16) count in dotted beats of three units.
    if (den >= 8 && num % 3 == 0)
        return 3 * unit;
    // Simple metres over 4 or less group by their own unit; those over anything larger, such as
    // 7/8 or 5/16, group by a quarter.
    return den <= 4 ? unit : song::kTicksPerQuarter;
}

std::vector<BeatRun> beamGroups(std::span<const song::BeatData> beats, std::int64_t numerator,
                                std::int64_t denominator)
{
    const std::int64_t group = beamGroupTicks(numerator, denominator);
    std::vector<BeatRun> out;
    std::int64_t at = 0;
    int start = -1;
    std::int64_t startGroup = -1;
    // Keeps only runs of two beats or more; a lone beamable beat is left ungrouped.
    auto close = [&](int last) {
        if (start >= 0 && last > start)
            out.push_back({start, last, 0});
        start = -1;
    };
    const int count = static_cast<int>(beats.size());
    for (int i = 0; i < count; ++i) {
        const auto& b = beats[static_cast<std::size_t>(i)];
        const std::int64_t g = group > 0 ? at / group : 0;
        const bool beamable = !b.Notes.empty() && beamCount(noteValueOf(b.Duration)) > 0;
        // A rest, a quarter or longer, or the first beat of a new group ends the current run.
        if (!beamable || g != startGroup)
            close(i - 1);
        if (beamable && start < 0) {
            start = i;
            startGroup = g;
        }
        at += song::effectiveDuration(b.Duration);
    }
    close(count - 1);
    return out;
}

std::vector<BeatRun> tupletGroups(std::span<const song::BeatData> beats, std::int64_t numerator,
                                  std::int64_t denominator)
{
    std::vector<BeatRun> out;
    // Where each group starts within the measure, and how long it lasts, for joining below.
    std::vector<std::int64_t> starts;
    std::vector<std::int64_t> lengths;
    const int count = static_cast<int>(beats.size());
    int start = -1;
    int tuplet = 1;
    std::int64_t sum = 0;
    std::int64_t whole = 0;
    std::int64_t at = 0;
    std::int64_t startAt = 0;
    for (int i = 0; i < count; ++i) {
        const auto& b = beats[static_cast<std::size_t>(i)];
        const NoteValue v = noteValueOf(b.Duration);
        const std::int64_t d = song::effectiveDuration(b.Duration);
        if (v.tuplet == 1) {
            start = -1;
            at += d;
            continue;
        }
        // A different tuplet number abandons the open run unfinished and starts a new one.
        if (start < 0 || v.tuplet != tuplet) {
            start = i;
            startAt = at;
            tuplet = v.tuplet;
            sum = 0;
            // The whole tuplet lasts as long as its normal count of the first note's value.
            whole = plainTicks(v.base, 0) * v.tupletNormal;
        }
        sum += d;
        at += d;
        // Beyond one tick, a difference up to the tuplet number is accepted, such as three ticks
        // across a triplet, since each note can be rounded separately.
        if (near(sum, whole) || std::llabs(sum - whole) <= tuplet) {
            out.push_back({start, i, tuplet});
            starts.push_back(startAt);
            lengths.push_back(whole);
            start = -1;
        } else if (sum > whole) {
            start = -1;
        }
    }

    // Six sixteenths in the time of four last as long as two sixteenth triplets, and so on for
    // shorter values: two such triplets side by side that make up an aligned half or whole of
    // the metre's beat are one sextuplet.
    const std::int64_t beat = beamGroupTicks(numerator, denominator);
    std::vector<BeatRun> joined;
    for (std::size_t g = 0; g < out.size(); ++g) {
        // Two adjacent triplets of equal length, each at most an eighth long: in 4/4, two
        // sixteenth triplets last an eighth each.
        if (g + 1 < out.size() && out[g].number == 3 && out[g + 1].number == 3 &&
            out[g].last + 1 == out[g + 1].first && lengths[g] == lengths[g + 1] &&
            lengths[g] <= song::kTicksPerQuarter / 2 && beat > 0) {
            const std::int64_t pair = 2 * lengths[g];
            // The pair must start at a multiple of its own length within the beat and fit inside
            // it, so in 4/4 a quarter-long pair must start on the beat.
            const std::int64_t within = starts[g] % beat;
            if (pair <= beat && within % pair == 0 && within + pair <= beat) {
                joined.push_back({out[g].first, out[g + 1].last, 6});
                ++g;
                continue;
            }
        }
        joined.push_back(out[g]);
    }
    return joined;
}

} // namespace corvanta::view
