/*
 * Builds the annotation row for one measure. Each beat's own marks come first as single-beat
 * entries with spanEnd -1. Runs of palm-muted and let-ring beats follow, found by scanning for
 * consecutive beats whose notes pass a test.
 */
#include "view/beat_annotation.h"

#include <algorithm>

namespace corvanta::view {

namespace {

// The marks that belong to one beat only, in the order they are listed in the row.
void appendBeatMarks(const song::BeatData& beat, int idx, std::vector<BeatAnnotation>& out)
{
    // Single-beat marks carry spanEnd -1 so consumers can tell them apart from one-beat spans.
    auto add = [&](const char* text) { out.push_back({text, idx, -1}); };
    if (beat.FadeIn)
        add("<");
    if (beat.Slap == 1)
        add("S");
    else if (beat.Slap == 2)
        add("P");
    if (beat.TremoloBar)
        add("w/bar");
    if (beat.PickStroke == 1)
        add("\u2191");
    else if (beat.PickStroke == 2)
        add("\u2193");
    // Only the first note with either effect decides, so a beat never shows both marks.
    for (const auto& note : beat.Notes) {
        // Within one note, tremolo picking is checked before trill, so a note with both effects
        // shows "tr".
        if (note.TremoloPick > 0) {
            add("tr");
            break;
        }
        if (note.Trill) {
            add("tr~");
            break;
        }
    }
}

} // namespace

std::vector<BeatAnnotation> findSpanAnnotations(std::span<const song::BeatData> beats,
                                                const NoteTest& test, const std::string& text)
{
    std::vector<BeatAnnotation> out;
    // -1 means that no run is open.
    int start = -1;
    const int count = static_cast<int>(beats.size());
    for (int i = 0; i < count; ++i) {
        const auto& notes = beats[static_cast<std::size_t>(i)].Notes;
        const bool matches = std::any_of(notes.begin(), notes.end(), test);
        if (matches && start < 0) {
            start = i;
        } else if (!matches && start >= 0) {
            // The run closed on the previous beat: matches at beats 1 and 2 and none at 3 give
            // beatIdx 1 and spanEnd 2.
            out.push_back({text, start, i - 1});
            start = -1;
        }
    }
    // A run still open at the end closes on the last beat; a one-beat run gets a spanEnd equal to
    // its beatIdx, never -1.
    if (start >= 0)
        out.push_back({text, start, count - 1});
    return out;
}

std::vector<BeatAnnotation> collectBeatAnnotations(std::span<const song::BeatData> beats)
{
    std::vector<BeatAnnotation> out;
    for (std::size_t i = 0; i < beats.size(); ++i)
        appendBeatMarks(beats[i], static_cast<int>(i), out);
    auto palmMute = findSpanAnnotations(
        beats, [](const song::NoteData& n) { return n.PalmMute; }, "PM");
    auto letRing = findSpanAnnotations(
        beats, [](const song::NoteData& n) { return n.LetRing; }, "LR");
    out.insert(out.end(), palmMute.begin(), palmMute.end());
    out.insert(out.end(), letRing.begin(), letRing.end());
    return out;
}

} // namespace corvanta::view
