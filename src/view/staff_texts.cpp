/*
 * Turns measure and beat data into the short strings written around the staff: ending numbers,
 * repeat counts, directions, beat marks, chord names and bend amounts. It also tests whether a
 * bend releases. Each function works from its arguments alone and returns an empty string when
 * there is nothing to show.
 */
#include "view/staff_texts.h"

#include <algorithm>
#include <cstdlib>

namespace corvanta::view {

std::string endingLabel(std::int64_t alternatives)
{
    std::string out;
    int pass = 1;
    // Only the low 32 bits count. With bits 1 to 3 set, pass 1 is skipped, pass 2 runs to last 4,
    // and the result is "2.–4.".
    while (pass <= 32) {
        if (!(alternatives & (std::int64_t{1} << (pass - 1)))) {
            ++pass;
            continue;
        }
        int last = pass;
        while (last < 32 && (alternatives & (std::int64_t{1} << last)))
            ++last;
        if (!out.empty())
            out += ", ";
        out += std::to_string(pass) + ".";
        // Two passes in a row read "1., 2."; three or more become a range.
        if (last == pass + 1)
            out += ", " + std::to_string(last) + ".";
        else if (last > pass + 1)
            out += "\u2013" + std::to_string(last) + ".";
        pass = last + 1;
    }
    return out;
}

std::string repeatCountText(std::int64_t repeatClose)
{
    if (repeatClose < 1)
        return {};
    return "\u00d7" + std::to_string(repeatClose);
}

std::string directionText(const song::MeasureData& m)
{
    std::string out;
    for (const auto& d : m.Directions) {
        if (d.Text.empty())
            continue;
        if (!out.empty())
            out += "  ";
        out += d.Text;
    }
    // The measure's single Direction field shows only when no entry has text.
    if (out.empty())
        out = m.Direction;
    return out;
}

std::string beatMarkText(const song::BeatData& b)
{
    std::string out;
    auto add = [&](const char* s) {
        if (!out.empty())
            out += ' ';
        out += s;
    };
    if (b.FadeIn)
        add("<");
    if (b.Slap == 1)
        add("S");
    else if (b.Slap == 2)
        add("P");
    else if (b.Slap == 3)
        add("T");
    if (b.TremoloBar)
        add("w/bar");
    if (b.PickStroke == 1)
        add("\u2191");
    else if (b.PickStroke == 2)
        add("\u2193");
    // Only the first note with tremolo picking or a trill adds a mark, so a beat shows at most one
    // of tr and tr~.
    for (const auto& n : b.Notes) {
        if (n.TremoloPick > 0) {
            add("tr");
            break;
        }
        if (n.Trill) {
            add("tr~");
            break;
        }
    }
    return out;
}

std::string beatChordText(const song::MeasureData& m, std::size_t beat)
{
    if (beat >= m.Beats.size())
        return {};
    // A beat after the first never falls back to the measure's chord.
    if (!m.Beats[beat].Chord.empty() || beat != 0)
        return m.Beats[beat].Chord;
    const bool beatsNameChords = std::any_of(
        m.Beats.begin(), m.Beats.end(), [](const song::BeatData& b) { return !b.Chord.empty(); });
    return beatsNameChords ? std::string() : m.Chord;
}

std::string bendAmountText(const song::BendEnvelope& bend)
{
    std::int64_t top = 0;
    for (const auto& p : bend.Points)
        top = std::max(top, p.Value);
    if (top <= 0 && bend.Points.empty())
        top = bend.Value;
    // 100 is a whole tone; guitarists count in quarter tones at the finest.
    const std::int64_t quarters = (top + 12) / 25;
    if (quarters <= 0)
        return {};
    if (quarters == 4)
        return "full";
    const std::int64_t whole = quarters / 4;
    static const char* const kFractions[4] = {"", "\u00bc", "\u00bd", "\u00be"};
    std::string out = whole > 0 ? std::to_string(whole) : std::string();
    out += kFractions[quarters % 4];
    return out;
}

bool bendReleases(const song::BendEnvelope& bend)
{
    if (bend.Points.size() < 2)
        return false;
    // max_element takes the first highest point, and the bend releases when the last point lies
    // below it.
    const auto top =
        std::max_element(bend.Points.begin(), bend.Points.end(),
                         [](const auto& a, const auto& b) { return a.Value < b.Value; });
    return top->Value > 0 && bend.Points.back().Value < top->Value;
}

} // namespace corvanta::view
