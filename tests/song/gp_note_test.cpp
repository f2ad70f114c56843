#include "song/gp/gp_reader.h"
#include "song/gp_writer.h"

#include <gtest/gtest.h>

#include <functional>

namespace corvanta::song {
namespace {

using gp::GpVersion;
using testing::GpWriter;
using testing::parseOk;
using WriteNote = std::function<void(GpWriter&)>;

constexpr GpVersion kAllVersions[] = {GpVersion::GP3, GpVersion::GP4, GpVersion::GP5};

// Reads one beat holding the note record the caller writes on string 2, followed by a note on
// string 4 at fret 11 whose correct reading shows that the first record was read in step.
NoteData noteFollowedByMarker(GpVersion version, const WriteNote& writeNote)
{
    const auto beats =
        testing::firstMeasureBeats(parseOk(testing::oneMeasureSong(version, [&](GpWriter& w) {
            w.voice(1).u8(0).u8(0).u8(0x28);
            writeNote(w);
            w.note(0x20, 1, 11).beatEnd();
        })));
    if (beats.size() != 1 || beats[0].Notes.size() != 2) {
        ADD_FAILURE() << "expected one beat of two notes";
        return {};
    }
    const auto& marker = beats[0].Notes[1];
    EXPECT_TRUE(marker.String == 4 && marker.Fret == 11 && !marker.TieDestination)
        << "the note after the one under test is out of step";
    return beats[0].Notes[0];
}

// Note flags and the bytes they bring, in file order, for a note of type `type` at `fret`.
void writeNoteHead(GpWriter& w, int flags, int type, int fret)
{
    w.u8(flags);
    if (flags & 0x20)
        w.u8(type);
    if (!w.isGP5() && (flags & 0x01))
        w.raw({1, 3}); // own duration and tuplet
    if (flags & 0x10)
        w.u8(6); // dynamic
    if (flags & 0x20)
        w.u8(fret);
    if (flags & 0x80)
        w.raw({1, 2}); // fingering
    if (w.isGP5()) {
        if (flags & 0x01)
            w.zeros(8); // duration percentage
        w.u8(0);
    }
}

TEST(GpNote, FlagsAndTheBytesTheyBring)
{
    struct Case
    {
        int flags;
        int type;
        // Expected per version GP3, GP4, GP5.
        std::array<bool, 3> accent, heavy, ghost;
        bool dead;
    };
    const Case cases[] = {
        {0x20, 1, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, false},
        {0x20 | 0x40, 1, {0, 1, 1}, {0, 0, 0}, {0, 0, 0}, false},
        {0x20 | 0x02, 1, {0, 0, 0}, {0, 0, 1}, {0, 0, 0}, false},
        {0x20 | 0x04, 1, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, false},
        {0x20, 3, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, true},
        {0x20 | 0x01 | 0x10 | 0x80, 1, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, false},
        {0xF7, 3, {0, 1, 1}, {0, 0, 1}, {1, 1, 1}, true},
    };
    for (std::size_t v = 0; v < 3; ++v) {
        for (const auto& c : cases) {
            const auto note = noteFollowedByMarker(kAllVersions[v], [&](GpWriter& w) {
                writeNoteHead(w, c.flags & ~0x08, c.type, 5);
            });
            SCOPED_TRACE(::testing::Message() << "version " << v << " flags " << c.flags);
            EXPECT_EQ(note.String, 2);
            EXPECT_EQ(note.Fret, 5);
            EXPECT_EQ(note.AccentuatedNote, c.accent[v]);
            EXPECT_EQ(note.HeavyAccentuatedNote, c.heavy[v]);
            EXPECT_EQ(note.GhostNote, c.ghost[v]);
            EXPECT_EQ(note.DeadNote, c.dead);
            EXPECT_FALSE(note.TieDestination);
        }
    }
}

// A tied note keeps its fret byte in the file, but that byte is unreliable: the note sounds
// the fret of the latest earlier note on its string in the same track.
TEST(GpNote, TiedNoteContinuesTheFretOfTheNoteItTies)
{
    for (auto version : kAllVersions) {
        GpWriter w(version);
        w.songBlock(testing::SongBlock().measures(2).tracks(2));
        w.plainHeader().plainHeader().guitarTrack().guitarTrack();
        auto tied = [&w](int string, int byte) {
            w.u8(0).u8(0).u8(1 << (7 - string));
            writeNoteHead(w, 0x20, 2, byte);
            w.beatEnd();
        };
        // Measure 1, track 1: fret 5 on string 2, a tie on it, a tie on string 4 with no
        // earlier note.
        w.measureStart().voice(3).noteBeat(2, 5);
        tied(2, 0);
        tied(4, 9);
        w.secondVoice();
        // Measure 1, track 2: a tie on string 2, which this track never struck.
        w.measureStart().voice(1);
        tied(2, 5);
        w.secondVoice();
        // Measure 2, track 1: the tie carries over the bar line; then a new fret.
        w.measureStart().voice(3);
        tied(2, 0);
        w.noteBeat(2, 8);
        tied(2, 5);
        w.secondVoice();
        w.measureStart().voice(0).secondVoice();

        const Song song = parseOk(w.bytes());
        ASSERT_EQ(song.Tracks.size(), 2u);
        auto fretOf = [&](int track, int measure, int beat) {
            const auto& notes = song.Tracks[track].Measures.at(measure).Beats.at(beat).Notes;
            EXPECT_EQ(notes.size(), 1u);
            return notes.at(0).Fret;
        };
        for (auto [track, measure, beat] :
             {std::tuple{0, 0, 1}, {0, 0, 2}, {1, 0, 0}, {0, 1, 0}, {0, 1, 2}})
            EXPECT_TRUE(
                song.Tracks[track].Measures[measure].Beats.at(beat).Notes.at(0).TieDestination);
        EXPECT_EQ(fretOf(0, 0, 1), 5);
        EXPECT_EQ(fretOf(0, 0, 2), 0);
        EXPECT_EQ(fretOf(1, 0, 0), 0);
        EXPECT_EQ(fretOf(0, 1, 0), 5);
        EXPECT_EQ(fretOf(0, 1, 1), 8);
        EXPECT_EQ(fretOf(0, 1, 2), 8);
        // The note each tie continues is marked as its start, across the bar line too, so
        // that it is held from there on.
        struct Origin
        {
            int track, measure, beat;
            bool origin;
        };
        for (const Origin& o : {Origin{0, 0, 0, true},
                                {0, 0, 1, true},
                                {0, 0, 2, false},
                                {1, 0, 0, false},
                                {0, 1, 0, false},
                                {0, 1, 1, true},
                                {0, 1, 2, false}})
            EXPECT_EQ(
                song.Tracks[o.track].Measures[o.measure].Beats.at(o.beat).Notes.at(0).TieOrigin,
                o.origin)
                << "track " << o.track << " measure " << o.measure << " beat " << o.beat;
    }
}

TEST(GpNoteEffects, Gp3EffectsInTheirOwnLayout)
{
    const auto note = noteFollowedByMarker(GpVersion::GP3, [](GpWriter& w) {
        writeNoteHead(w, 0x28, 1, 3);
        w.u8(0x1F);                                                       // all five effects
        w.u8(1).i32(50).i32(2).i32(0).i32(0).u8(0).i32(60).i32(50).u8(0); // bend
        w.raw({5, 6, 1, 3}); // grace: fret, dynamic, -, duration
    });
    EXPECT_TRUE(note.HammerOn);
    EXPECT_EQ(note.SlideType, 1);
    EXPECT_TRUE(note.LetRing);
    ASSERT_TRUE(note.Bend.has_value());
    EXPECT_EQ(*note.Bend, (BendEnvelope{1, 50, {{0, 0, 0}, {60, 50, 0}}}));
    ASSERT_TRUE(note.GraceNote.has_value());
    EXPECT_EQ(*note.GraceNote, (GraceNoteData{5, 6, 3, false}));
    EXPECT_FALSE(note.Vibrato);
    EXPECT_EQ(note.Harmonic, 0);
}

TEST(GpNoteEffects, Gp4AndGp5EffectsInFileOrder)
{
    for (auto version : {GpVersion::GP4, GpVersion::GP5}) {
        const auto note = noteFollowedByMarker(version, [](GpWriter& w) {
            writeNoteHead(w, 0x28, 1, 3);
            w.u8(0x1B).u8(0x77); // bend, hammer, let ring, grace; all but the slide
            w.u8(2).i32(100).i32(1).i32(30).i32(100).u8(2); // bend
            w.raw({7, 5, 2, 1});                            // grace
            if (w.isGP5())
                w.u8(0x02); // grace flags
            w.u8(3);        // tremolo picking: thirty-seconds
            w.u8(1);        // harmonic: natural
            w.u8(8).u8(2);  // trill
        });
        EXPECT_TRUE(note.HammerOn);
        EXPECT_TRUE(note.LetRing);
        EXPECT_TRUE(note.Staccato);
        EXPECT_TRUE(note.PalmMute);
        EXPECT_TRUE(note.Vibrato);
        EXPECT_EQ(note.TremoloPick, 32);
        EXPECT_EQ(note.SlideType, 0);
        EXPECT_EQ(note.Harmonic, 1);
        EXPECT_EQ(*note.Bend, (BendEnvelope{2, 100, {{30, 100, 2}}}));
        EXPECT_EQ(*note.GraceNote, (GraceNoteData{7, 5, 1, false}));
        EXPECT_EQ(*note.Trill, (TrillData{8, 2}));
    }
}

TEST(GpNoteEffects, TremoloPickingSpeeds)
{
    const std::pair<int, std::int64_t> cases[] = {{1, 8}, {2, 16}, {3, 32}, {0, 16}};
    for (const auto& [code, value] : cases) {
        const auto note = noteFollowedByMarker(GpVersion::GP4, [code](GpWriter& w) {
            writeNoteHead(w, 0x28, 1, 3);
            w.u8(0).u8(0x04).u8(code);
        });
        EXPECT_EQ(note.TremoloPick, value) << code;
    }
}

TEST(GpNoteEffects, SlideCodesAreSignedInGp4AndABitSetInGp5)
{
    // SlideType: 1 shift, 2 legato, 3 in from below, 4 in from above, 5 out down, 6 out up.
    const std::tuple<GpVersion, int, std::int64_t> cases[] = {
        {GpVersion::GP4, 1, 1},    {GpVersion::GP4, 2, 2},    {GpVersion::GP4, 3, 5},
        {GpVersion::GP4, 4, 6},    {GpVersion::GP4, 0xFF, 3}, {GpVersion::GP4, 0xFE, 4},
        {GpVersion::GP4, 8, 0},    {GpVersion::GP5, 0x01, 1}, {GpVersion::GP5, 0x02, 2},
        {GpVersion::GP5, 0x04, 5}, {GpVersion::GP5, 0x08, 6}, {GpVersion::GP5, 0x10, 3},
        {GpVersion::GP5, 0x20, 4}, {GpVersion::GP5, 0x14, 5}, {GpVersion::GP5, 0x28, 6},
        {GpVersion::GP5, 0x24, 5}, {GpVersion::GP5, 0x40, 0}, {GpVersion::GP5, 0xFF, 1},
    };
    for (const auto& [version, code, slide] : cases) {
        const auto note = noteFollowedByMarker(version, [code](GpWriter& w) {
            writeNoteHead(w, 0x28, 1, 3);
            w.u8(0).u8(0x08).u8(code);
        });
        EXPECT_EQ(note.SlideType, slide) << static_cast<int>(version) << " code " << code;
    }
}

// The files number their harmonic kinds their own way; the model holds one numbering for every
// format (1 natural, 2 artificial, 3 pinch, 4 tapped, 5 semi), so a tapped harmonic is never
// shown or played as a pinch one. GP5 codes 2 and 3 carry extra bytes.
TEST(GpNoteEffects, HarmonicKindsReadIntoTheModelsNumbering)
{
    struct Case
    {
        GpVersion version;
        int code;
        std::vector<int> extra;
        std::int64_t kind;
    };
    const Case cases[] = {
        {GpVersion::GP5, 1, {}, 1},   {GpVersion::GP5, 2, {0, 1, 2}, 2},
        {GpVersion::GP5, 3, {12}, 4}, {GpVersion::GP5, 4, {}, 3},
        {GpVersion::GP5, 5, {}, 5},   {GpVersion::GP4, 1, {}, 1},
        {GpVersion::GP4, 3, {}, 4},   {GpVersion::GP4, 4, {}, 3},
        {GpVersion::GP4, 5, {}, 5},   {GpVersion::GP4, 15, {}, 2},
        {GpVersion::GP4, 17, {}, 2},  {GpVersion::GP4, 22, {}, 2},
        {GpVersion::GP4, 9, {}, 0},
    };
    for (const Case& c : cases) {
        const auto note = noteFollowedByMarker(c.version, [&](GpWriter& w) {
            writeNoteHead(w, 0x28, 1, 3);
            w.u8(0).u8(0x10).u8(c.code);
            for (int b : c.extra)
                w.u8(b);
        });
        EXPECT_EQ(note.Harmonic, c.kind) << static_cast<int>(c.version) << " code " << c.code;
    }
}

TEST(GpNoteEffects, BendPointCountOutsideItsLimitReadsNoPoints)
{
    for (int count : {0, 65, -1}) {
        const auto note = noteFollowedByMarker(GpVersion::GP5, [count](GpWriter& w) {
            writeNoteHead(w, 0x28, 1, 3);
            w.u8(0x01).u8(0).u8(1).i32(75).i32(count);
        });
        ASSERT_TRUE(note.Bend.has_value());
        EXPECT_EQ(*note.Bend, (BendEnvelope{1, 75, {}})) << count;
    }
}

} // namespace
} // namespace corvanta::song
