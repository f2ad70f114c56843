/*
 * Tests how the GP3, GP4 and GP5 reader decodes single beats: duration from value, dot and tuplet,
 * which strings a beat's string bits name, rests, chord diagrams, mix tables, text and beat
 * effects. Each test writes bytes with GpWriter into a one-measure song, parses it with parseOk
 * and inspects the resulting BeatData. Most cases go through beatFollowedByMarker, which puts a
 * known marker beat after the beat under test. The marker checks that the reader consumed exactly
 * the bytes of that beat: reading too few or too many would misread the marker.
 */
#include "song/gp/gp_reader.h"
#include "song/gp_writer.h"

#include <gtest/gtest.h>

#include <functional>

namespace corvanta::song {
namespace {

using gp::GpVersion;
using testing::GpWriter;
using testing::parseOk;
using WriteBeat = std::function<void(GpWriter&)>;

// GP3, GP4 and GP5, for checks where the three versions write the same bytes.
constexpr GpVersion kAllVersions[] = {GpVersion::GP3, GpVersion::GP4, GpVersion::GP5};

// Reads a voice of the beat the caller writes followed by a marker beat (string 3, fret 7), and
// returns the caller's beat after checking that the marker was read in step.
BeatData beatFollowedByMarker(GpVersion version, const WriteBeat& writeBeat, bool layout510 = true)
{
    // The voice is declared with two beats: the caller's beat and the marker.
    const auto beats = testing::firstMeasureBeats(parseOk(testing::oneMeasureSong(
        version,
        [&](GpWriter& w) {
            w.voice(2);
            writeBeat(w);
            w.noteBeat(3, 7);
        },
        layout510)));
    // With the wrong count there is no marker to trust, so an empty beat is returned after
    // recording the failure.
    if (beats.size() != 2) {
        ADD_FAILURE() << "expected 2 beats, got " << beats.size();
        return {};
    }
    const auto& marker = beats[1];
    // The marker is a quarter note, 960 ticks, with one note on string 3, fret 7.
    EXPECT_TRUE(marker.Notes.size() == 1 && marker.Notes[0].String == 3 &&
                marker.Notes[0].Fret == 7 && marker.Duration == 960)
        << "the beat after the one under test is out of step";
    return beats[0];
}

TEST(GpBeat, DurationFromValueDotAndTuplet)
{
    struct Case
    {
        int code;
        bool dotted;
        std::int32_t tuplet; // 0: none
        std::int64_t ticks;
    };
    // A quarter is 960 ticks and each step of the code halves it: -2 gives 3840 and 3 gives 120,
    // while 7 and -3 fall back to 960. Tuplets scale by the largest power of two below their
    // count, truncating: 3 on 480 gives 320, 5 gives 384, 9 gives 426, and 13 on 240 gives 147. A
    // tuplet of 4 leaves the duration unchanged. A dot multiplies by 1.5, so a dotted triplet
    // eighth is 480.
    const Case cases[] = {
        {-2, false, 0, 3840}, {-1, false, 0, 1920}, {0, false, 0, 960},  {1, false, 0, 480},
        {2, false, 0, 240},   {3, false, 0, 120},   {4, false, 0, 60},   {7, false, 0, 960},
        {-3, false, 0, 960},  {1, false, 3, 320},   {1, false, 4, 480},  {1, false, 5, 384},
        {2, false, 6, 160},   {1, false, 9, 426},   {2, false, 13, 147}, {0, true, 0, 1440},
        {2, true, 0, 360},    {1, true, 3, 480},    {-2, true, 0, 5760},
    };
    for (auto version : kAllVersions) {
        for (const auto& c : cases) {
            const auto beat = beatFollowedByMarker(version, [&](GpWriter& w) {
                // 0x01 marks the dot and 0x20 announces the tuplet count that follows the value.
                w.u8((c.dotted ? 0x01 : 0) | (c.tuplet ? 0x20 : 0)).u8(c.code);
                if (c.tuplet)
                    w.i32(c.tuplet);
                w.u8(0).beatEnd();
            });
            EXPECT_EQ(beat.Duration, c.ticks)
                << "code " << c.code << " dotted " << c.dotted << " tuplet " << c.tuplet;
        }
    }
}

TEST(GpBeat, StringBitsNameStringsFromTheHighest)
{
    for (auto version : kAllVersions) {
        const auto beat = beatFollowedByMarker(version, [](GpWriter& w) {
            // 0x43 sets bits 6, 1 and 0, and the notes come back as strings 1, 6 and 7: each bit
            // names string 7 minus its number.
            w.u8(0).u8(0).u8(0x43);
            w.note(0x20, 1, 1).note(0x20, 1, 6).note(0x20, 1, 7);
            w.beatEnd();
        });
        ASSERT_EQ(beat.Notes.size(), 3u);
        EXPECT_EQ(beat.Notes[0].String, 1);
        EXPECT_EQ(beat.Notes[1].String, 6);
        EXPECT_EQ(beat.Notes[2].String, 7);
        // The last note's fret proves the third note was read in full.
        EXPECT_EQ(beat.Notes[2].Fret, 7);
    }
}

TEST(GpBeat, RestReadsButKeepsTheNotesItAnnounces)
{
    for (auto version : kAllVersions) {
        const auto rest = beatFollowedByMarker(version, [](GpWriter& w) {
            // Status 2 marks a rest with an eighth's duration; its string bits announce two notes,
            // which are read so that the marker stays in step but are not kept.
            w.u8(0x40).u8(2).u8(1).u8(0x24).note(0x20, 1, 5).note(0x20, 1, 9).beatEnd();
        });
        EXPECT_TRUE(rest.Notes.empty());
        EXPECT_EQ(rest.Duration, 480);
        // Status 0 (an empty beat) is not a rest.
        const auto empty = beatFollowedByMarker(version, [](GpWriter& w) {
            // With status 0 the announced note is kept.
            w.u8(0x40).u8(0).u8(0).u8(0x04).note(0x20, 1, 5).beatEnd();
        });
        EXPECT_EQ(empty.Notes.size(), 1u);
    }
}

TEST(GpBeat, VoiceWithTooManyBeatsIsEmptyAndReadsNoBeats)
{
    GpWriter w(GpVersion::GP4);
    w.songBlock(testing::SongBlock().measures(2)).plainHeader().plainHeader().guitarTrack();
    // The first measure's voice claims a beat count the reader rejects; no beats are read for it,
    // so the bytes that follow belong to the second measure.
    w.voice(1025);
    w.voice(1).noteBeat(2, 4);
    const Song song = parseOk(w.bytes());
    const auto& measures = song.Tracks.at(0).Measures;
    ASSERT_EQ(measures.size(), 2u);
    // The rejected voice leaves its measure with no beats instead of failing the parse.
    EXPECT_TRUE(measures[0].Beats.empty());
    ASSERT_EQ(measures[1].Beats.size(), 1u);
    EXPECT_EQ(measures[1].Beats[0].Notes.at(0).Fret, 4);
}

TEST(GpBeat, ChordDiagramsAreSkippedByTheirRealSize)
{
    struct Case
    {
        const char* what;
        GpVersion version;
        WriteBeat chord;
    };
    const Case cases[] = {
        {"GP3 new format", GpVersion::GP3, [](GpWriter& w) { w.u8(1).zeros(124); }},
        {"GP4 new format", GpVersion::GP4, [](GpWriter& w) { w.u8(1).zeros(106); }},
        {"GP5", GpVersion::GP5, [](GpWriter& w) { w.u8(1).zeros(106); }},
        {"GP5 first byte 0", GpVersion::GP5, [](GpWriter& w) { w.u8(0).zeros(106); }},
        {"GP3 old format, no frets", GpVersion::GP3, [](GpWriter& w) { w.u8(0).str("Am").i32(0); }},
        {"GP3 old format, frets", GpVersion::GP3,
         [](GpWriter& w) {
             w.u8(0).str("C").i32(3);
             for (int f : {0, 1, 0, 2, 3, -1})
                 w.i32(f);
         }},
        {"GP4 old format", GpVersion::GP4, [](GpWriter& w) { w.u8(0).str("G").i32(0); }},
    };
    for (const auto& c : cases) {
        const auto beat = beatFollowedByMarker(c.version, [&](GpWriter& w) {
            // 0x02 announces the chord diagram, and the 0 after it is the beat's value, as in the
            // duration cases.
            w.u8(0x02).u8(0);
            c.chord(w);
            // 0x20 selects string 2 by the string-bit rule, and the note's fret is checked to show
            // the diagram was skipped exactly.
            w.u8(0x20).note(0x20, 1, 2).beatEnd();
        });
        ASSERT_EQ(beat.Notes.size(), 1u) << c.what;
        EXPECT_EQ(beat.Notes[0].Fret, 2) << c.what;
    }
}

TEST(GpBeat, ChordDiagramsNameTheirMeasure)
{
    // A new-format diagram: its fields, then the name as a length byte and a 21-byte field.
    const auto named = [](std::size_t before, std::size_t after, const std::string& name) {
        return [=](GpWriter& w) {
            // The length byte plus the 21-byte field make the 22 bytes that each case subtracts,
            // so before, name and after add up to 124 in GP3 and 106 in GP4 and GP5.
            w.u8(1).zeros(before).u8(static_cast<int>(name.size()));
            for (char c : name)
                w.u8(static_cast<unsigned char>(c));
            // A 21-character name leaves no padding, which the full-width case uses.
            w.zeros(21 - name.size()).zeros(after);
        };
    };
    struct Case
    {
        const char* what;
        GpVersion version;
        WriteBeat chord;
        std::string name;
    };
    const Case cases[] = {
        {"GP3 new format", GpVersion::GP3, named(25, 124 - 25 - 22, "Am7"), "Am7"},
        {"GP4 new format", GpVersion::GP4, named(16, 106 - 16 - 22, "C#m7b5"), "C#m7b5"},
        {"GP5", GpVersion::GP5, named(16, 106 - 16 - 22, "Dsus4"), "Dsus4"},
        {"GP5, a full-width name", GpVersion::GP5,
         named(16, 106 - 16 - 22, "ABCDEFGHIJKLMNOPQRSTU"), "ABCDEFGHIJKLMNOPQRSTU"},
        {"GP3 old format", GpVersion::GP3, [](GpWriter& w) { w.u8(0).str("Em").i32(0); }, "Em"},
        {"unnamed", GpVersion::GP4, [](GpWriter& w) { w.u8(1).zeros(106); }, ""},
    };
    for (const auto& c : cases) {
        const Song song = parseOk(testing::oneMeasureSong(c.version, [&](GpWriter& w) {
            // The chord sits on the second beat, yet it still names the measure.
            w.voice(2).noteBeat(3, 7);
            w.u8(0x02).u8(0);
            c.chord(w);
            w.u8(0x20).note(0x20, 1, 2).beatEnd();
        }));
        const auto& m = song.Tracks.at(0).Measures.at(0);
        EXPECT_EQ(m.Chord, c.name) << c.what;
        ASSERT_EQ(m.Beats.size(), 2u) << c.what;
        ASSERT_EQ(m.Beats[1].Notes.size(), 1u) << c.what;
        EXPECT_EQ(m.Beats[1].Notes[0].Fret, 2) << c.what;
    }
}

TEST(GpBeat, MixTablesAreSkippedByTheirRealSize)
{
    struct Case
    {
        const char* what;
        GpVersion version;
        bool layout510;
        WriteBeat table;
    };
    const Case cases[] = {
        {"GP3, volume and tempo", GpVersion::GP3, false,
         [](GpWriter& w) {
             // 0xFF marks a value as not given, and a tempo of -1 means no tempo. One duration
             // byte follows for each given value and for a given tempo: here the first value and
             // tempo 100, so two bytes.
             w.u8(0xFF).raw({10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}).i32(100).raw({1, 2});
         }},
        {"GP3, nothing given", GpVersion::GP3, false,
         [](GpWriter& w) {
             w.u8(0xFF).raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}).i32(-1);
         }},
        {"GP4, three values", GpVersion::GP4, false,
         [](GpWriter& w) {
             // Three given values and no tempo take three duration bytes. The extra GP4 byte after
             // them must be skipped as well.
             w.u8(25).raw({10, 20, 0xFF, 0xFF, 0xFF, 30}).i32(-1).raw({0, 1, 2}).u8(1);
         }},
        {"GP5 5.00, values and tempo", GpVersion::GP5, false,
         [](GpWriter& w) {
             // GP5 puts 16 bytes before the values and a tempo name before the tempo.
             w.u8(0xFF).zeros(16).raw({0xFF, 8, 0xFF, 0xFF, 0xFF, 0xFF}).str("Fast").i32(140);
             w.raw({1, 2}).u8(0).u8(0xFE);
         }},
        {"GP5 5.10, values and tempo", GpVersion::GP5, true,
         [](GpWriter& w) {
             w.u8(0xFF).zeros(16).raw({0xFF, 8, 0xFF, 0xFF, 0xFF, 0xFF}).str("Fast").i32(140);
             // With a tempo given, 5.10 adds a third byte after the two durations and two strings
             // at the end; the no-tempo case below has only the one duration byte.
             w.raw({1, 2, 0}).u8(0).u8(0xFE).str("").str("");
         }},
        {"GP5 5.10, no tempo", GpVersion::GP5, true,
         [](GpWriter& w) {
             w.u8(3).zeros(16).raw({9, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}).str("").i32(-1);
             w.u8(4).u8(0).u8(0xFE).str("Wah").str("Filter");
         }},
    };
    for (const auto& c : cases) {
        const auto beat = beatFollowedByMarker(
            c.version,
            [&](GpWriter& w) {
                // 0x10 announces the mix table; the note under string bits 0x02 lands on string 6.
                w.u8(0x10).u8(0);
                c.table(w);
                w.u8(0x02).note(0x20, 1, 12).beatEnd();
            },
            c.layout510);
        ASSERT_EQ(beat.Notes.size(), 1u) << c.what;
        EXPECT_EQ(beat.Notes[0].String, 6) << c.what;
        EXPECT_EQ(beat.Notes[0].Fret, 12) << c.what;
    }
}

TEST(GpBeat, TextIsSkipped)
{
    for (auto version : kAllVersions) {
        const auto beat = beatFollowedByMarker(version, [](GpWriter& w) {
            // 0x04 announces text, a string that is read and dropped; 0x40 then puts the note on
            // string 1.
            w.u8(0x04).u8(0).str("let it ring").u8(0x40).note(0x20, 1, 3).beatEnd();
        });
        ASSERT_EQ(beat.Notes.size(), 1u);
        EXPECT_EQ(beat.Notes[0].Fret, 3);
    }
}

TEST(GpBeatEffects, Gp3TremoloBarIsADepthWithoutACurve)
{
    const auto dip = beatFollowedByMarker(GpVersion::GP3, [](GpWriter& w) {
        // In GP3 the technique byte is followed by a 32-bit integer; technique 0 makes it a
        // tremolo-bar depth with no curve points.
        w.u8(0x08).u8(0).u8(0x20).u8(0).i32(-50).u8(0).beatEnd();
    });
    ASSERT_TRUE(dip.TremoloBar.has_value());
    EXPECT_EQ(*dip.TremoloBar, (BendEnvelope{0, -50, {}}));
    EXPECT_EQ(dip.Slap, 0);

    // Any other technique still carries the integer, but no tremolo bar.
    const auto tap = beatFollowedByMarker(GpVersion::GP3, [](GpWriter& w) {
        // Technique 1 still consumes the integer, so the marker stays in step, and it sets Slap to
        // 3 instead.
        w.u8(0x08).u8(0).u8(0x20).u8(1).i32(0).u8(0).beatEnd();
    });
    EXPECT_FALSE(tap.TremoloBar.has_value());
    EXPECT_EQ(tap.Slap, 3);
}

TEST(GpBeatEffects, TechniqueCodesBecomeSlapPopAndTap)
{
    // Codes 1, 2 and 3 map to Slap 3, 1 and 2, and an unknown code such as 9 leaves Slap at 0.
    const std::pair<int, std::int64_t> cases[] = {{0, 0}, {1, 3}, {2, 1}, {3, 2}, {9, 0}};
    for (auto version : {GpVersion::GP4, GpVersion::GP5}) {
        for (const auto& [code, slap] : cases) {
            const auto beat = beatFollowedByMarker(version, [code](GpWriter& w) {
                // GP4 and GP5 have a second effects byte, and the technique code is a single byte
                // with no integer after it.
                w.u8(0x08).u8(0).u8(0x20).u8(0).u8(code).u8(0).beatEnd();
            });
            EXPECT_EQ(beat.Slap, slap) << code;
        }
    }
}

TEST(GpBeatEffects, StrokeSpeedsAreDownThenUpExceptInGp5)
{
    // GP3 and GP4 write the down speed first and the up speed second; GP5 writes them the other
    // way round, so (0, 3) reads as down 3.
    const std::tuple<GpVersion, int, int, std::int64_t, std::int64_t> cases[] = {
        {GpVersion::GP3, 3, 0, 3, 0}, {GpVersion::GP4, 3, 0, 3, 0}, {GpVersion::GP4, 0, 2, 0, 2},
        {GpVersion::GP5, 0, 3, 3, 0}, {GpVersion::GP5, 2, 0, 0, 2},
    };
    for (const auto& [version, first, second, down, up] : cases) {
        const auto beat = beatFollowedByMarker(version, [&](GpWriter& w) {
            w.u8(0x08).u8(0).u8(0x40);
            // Only GP4 and GP5 have the second effects byte.
            if (version != GpVersion::GP3)
                w.u8(0);
            w.u8(first).u8(second).u8(0).beatEnd();
        });
        EXPECT_EQ(beat.StrokeDown, down) << static_cast<int>(version) << first << second;
        EXPECT_EQ(beat.StrokeUp, up) << static_cast<int>(version) << first << second;
    }
}

TEST(GpBeatEffects, TremoloBarCurveComesBeforeStrokeAndPickStroke)
{
    for (auto version : {GpVersion::GP4, GpVersion::GP5}) {
        const auto beat = beatFollowedByMarker(version, [](GpWriter& w) {
            // The flags announce fade-in and stroke in the first effects byte and tremolo bar and
            // pick stroke in the second, and the fields follow in that order: curve, stroke
            // speeds, pick stroke.
            w.u8(0x08).u8(0).u8(0x50).u8(0x06);
            // Type 6, value -100 and 2 points, each written as position, value and a vibrato byte.
            w.u8(6).i32(-100).i32(2).i32(0).i32(0).u8(0).i32(60).i32(-100).u8(1); // curve
            w.u8(4).u8(4);                                                        // stroke
            // The pick stroke is read after the stroke speeds.
            w.u8(2);                                                              // pick: down
            w.u8(0).beatEnd();
        });
        EXPECT_TRUE(beat.FadeIn);
        ASSERT_TRUE(beat.TremoloBar.has_value());
        EXPECT_EQ(*beat.TremoloBar, (BendEnvelope{6, -100, {{0, 0, 0}, {60, -100, 1}}}));
        EXPECT_EQ(beat.StrokeDown, 4);
        EXPECT_EQ(beat.StrokeUp, 4);
        EXPECT_EQ(beat.PickStroke, 2);
    }
}

TEST(GpBeatEffects, PickStrokeUpAndDown)
{
    // The pick stroke code is kept as read: 1, 2 and 0 stay 1, 2 and 0.
    const std::pair<int, std::int64_t> cases[] = {{1, 1}, {2, 2}, {0, 0}};
    for (const auto& [code, pick] : cases) {
        const auto beat = beatFollowedByMarker(GpVersion::GP5, [code](GpWriter& w) {
            w.u8(0x08).u8(0).u8(0).u8(0x02).u8(code).u8(0).beatEnd();
        });
        EXPECT_EQ(beat.PickStroke, pick) << code;
    }
}

} // namespace
} // namespace corvanta::song
