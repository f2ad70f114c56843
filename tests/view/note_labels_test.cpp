/*
 * Checks two text builders for tab notes: fretLabel, which folds a note's fret and effect flags
 * into the label on its string, and the beat annotation collectors, which scan a measure's beats
 * for marks drawn above the staff. The note and beat helpers build minimal song data holding only
 * what a case sets. An expected annotation is text, first beat and last beat, with -1 as the last
 * beat of a single-beat mark, and every single-beat mark is listed beat by beat before any span.
 */
#include "view/beat_annotation.h"
#include "view/fret_label.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace corvanta::view {
namespace {

using song::BeatData;
using song::NoteData;

// Every note sits on string 1 unless the tweak, which runs last, changes that; an empty tweak is
// skipped, so note(7) is a bare fret 7.
NoteData note(std::int64_t fret, const std::function<void(NoteData&)>& tweak = {})
{
    NoteData n;
    n.String = 1;
    n.Fret = fret;
    if (tweak)
        tweak(n);
    return n;
}

// Traced from the cases: a dead note becomes "x" and hides every other effect. Otherwise a ghost
// note puts the fret in parentheses, tapping puts "T" before that, and Harmonic 1 wraps it all in
// angle brackets. Vibrato "~" and then the staccato dot follow, in that order whichever flag is
// set first. Harmonic 2 and 3 append "A.H." and "P.H.", while 4 and 6 leave the fret bare.
TEST(FretLabel, FoldsEffectsIntoTheFretInAFixedOrder)
{
    struct Case
    {
        const char* what;
        NoteData note;
        std::string label;
    };
    const std::vector<Case> cases = {
        {"open string", note(0), "0"},
        {"two digits", note(12), "12"},
        {"ghost open string", note(0, [](NoteData& n) { n.GhostNote = true; }), "(0)"},
        {"dead note", note(7, [](NoteData& n) { n.DeadNote = true; }), "x"},
        {"dead wins over everything",
         note(7,
              [](NoteData& n) {
                  n.DeadNote = true;
                  n.GhostNote = true;
                  n.Harmonic = 1;
                  n.Vibrato = true;
              }),
         "x"},
        {"tapped ghost natural harmonic with vibrato and staccato",
         note(5,
              [](NoteData& n) {
                  n.Tapping = true;
                  n.GhostNote = true;
                  n.Harmonic = 1;
                  n.Vibrato = true;
                  n.Staccato = true;
              }),
         "<T(5)>~\u00b7"},
        {"artificial harmonic", note(12, [](NoteData& n) { n.Harmonic = 2; }), "12A.H."},
        {"pinch harmonic", note(3, [](NoteData& n) { n.Harmonic = 3; }), "3P.H."},
        {"tapped harmonic adds nothing", note(3, [](NoteData& n) { n.Harmonic = 4; }), "3"},
        {"feedback harmonic adds nothing", note(3, [](NoteData& n) { n.Harmonic = 6; }), "3"},
        {"vibrato before staccato",
         note(2,
              [](NoteData& n) {
                  n.Staccato = true;
                  n.Vibrato = true;
              }),
         "2~\u00b7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fretLabel(c.note), c.label) << c.what;
}

// The middle dot is U+00B7, two bytes in UTF-8, so fret "1" plus the dot measures 3.
TEST(FretLabel, StaccatoDotIsTwoBytes)
{
    // Box widths are estimated from bytes, so the dot must count as two.
    EXPECT_EQ(fretLabel(note(1, [](NoteData& n) { n.Staccato = true; })).size(), 3u);
}

BeatData beat(std::vector<NoteData> notes)
{
    BeatData b;
    b.Notes = std::move(notes);
    b.Duration = 960;
    return b;
}

BeatData palmMuted()
{
    return beat({note(0, [](NoteData& n) { n.PalmMute = true; })});
}

// Beat 0 yields "<" for FadeIn, "P" for Slap 2, "w/bar" for the tremolo bar, a down arrow for
// PickStroke 2 and "tr" for the tremolo-picked note. Beat 1 yields "S" for Slap 1 and an up arrow
// for PickStroke 1. The collector fixes this order, not the order in which the fields are set
// here.
TEST(BeatAnnotations, SingleBeatMarksComeInListOrder)
{
    BeatData b = beat({note(1)});
    b.FadeIn = true;
    b.Slap = 2;
    // An envelope with no points is enough for "w/bar".
    b.TremoloBar = song::BendEnvelope{};
    b.PickStroke = 2;
    b.Notes.push_back(note(3, [](NoteData& n) { n.TremoloPick = 16; }));
    BeatData second = beat({});
    second.PickStroke = 1;
    second.Slap = 1;
    const std::vector<BeatData> beats = {b, second};
    const std::vector<BeatAnnotation> expected = {
        {"<", 0, -1},  {"P", 0, -1}, {"w/bar", 0, -1},  {"\u2193", 0, -1},
        {"tr", 0, -1}, {"S", 1, -1}, {"\u2191", 1, -1},
    };
    EXPECT_EQ(collectBeatAnnotations(beats), expected);
}

// Only the first note with a trill or a tremolo pick counts: a trill gives "tr~", a tremolo pick
// "tr", and plain notes before it are passed over. Slap 3 gives no mark.
TEST(BeatAnnotations, FirstTrillOrTremoloNoteDecidesTheMark)
{
    struct Case
    {
        const char* what;
        BeatData beat;
        std::vector<BeatAnnotation> expected;
    };
    const auto trill = [](NoteData& n) { n.Trill = song::TrillData{5, 16}; };
    const auto tremolo = [](NoteData& n) { n.TremoloPick = 8; };
    const std::vector<Case> cases = {
        {"trill then tremolo", beat({note(1, trill), note(2, tremolo)}), {{"tr~", 0, -1}}},
        {"tremolo then trill", beat({note(1, tremolo), note(2, trill)}), {{"tr", 0, -1}}},
        {"plain note first", beat({note(1), note(2, trill)}), {{"tr~", 0, -1}}},
        {"tap slap adds nothing",
         [] {
             BeatData b = beat({note(1)});
             b.Slap = 3;
             return b;
         }(),
         {}},
    };
    for (const auto& c : cases) {
        const std::vector<BeatData> beats = {c.beat};
        EXPECT_EQ(collectBeatAnnotations(beats), c.expected) << c.what;
    }
}

// A lone matching beat between two breaks still makes a span, with equal first and last beat, as
// at beats 4 and 6.
TEST(BeatAnnotations, SpansBreakAtRestsAndUnmatchedBeats)
{
    // Beat 3 is a rest; beat 5 has an unmuted note.
    const std::vector<BeatData> beats = {palmMuted(), palmMuted(),     palmMuted(), beat({}),
                                         palmMuted(), beat({note(0)}), palmMuted()};
    const std::vector<BeatAnnotation> expected = {{"PM", 0, 2}, {"PM", 4, 4}, {"PM", 6, 6}};
    EXPECT_EQ(collectBeatAnnotations(beats), expected);
}

// The predicate sees fret 1 (false) and fret 2 (true) and is never called for fret 3, so calls
// ends at 2.
TEST(BeatAnnotations, SpanTestStopsAtFirstMatchingNote)
{
    int calls = 0;
    const std::vector<BeatData> beats = {beat({note(1), note(2), note(3)})};
    const auto result = findSpanAnnotations(
        beats,
        [&](const NoteData& n) {
            ++calls;
            return n.Fret == 2;
        },
        "X");
    EXPECT_EQ(result, (std::vector<BeatAnnotation>{{"X", 0, 0}}));
    EXPECT_EQ(calls, 2);
}

// The down arrow on beat 2 is listed before both spans. Beat 0 carries both flags, but the
// palm-mute span ends there because beat 1 only rings, while let ring runs over all three beats.
TEST(BeatAnnotations, SpansFollowAllSingleBeatMarks)
{
    auto ring = [](NoteData& n) { n.LetRing = true; };
    auto both = [](NoteData& n) {
        n.LetRing = true;
        n.PalmMute = true;
    };
    std::vector<BeatData> beats = {beat({note(0, both)}), beat({note(0, ring)}),
                                   beat({note(0, ring)})};
    beats[2].PickStroke = 2;
    const std::vector<BeatAnnotation> expected = {{"\u2193", 2, -1}, {"PM", 0, 0}, {"LR", 0, 2}};
    EXPECT_EQ(collectBeatAnnotations(beats), expected);
}

TEST(BeatAnnotations, EmptyMeasureHasNone)
{
    EXPECT_TRUE(collectBeatAnnotations({}).empty());
}

} // namespace
} // namespace corvanta::view
