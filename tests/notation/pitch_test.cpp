#include "notation/pitch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace corvanta::notation {
namespace {

constexpr Key kC{0, false};
constexpr Key kG{1, false};
constexpr Key kD{2, false};
constexpr Key kF{-1, false};
constexpr Key kBb{-2, false};
constexpr Key kFSharp{6, false};
constexpr Key kGFlat{-6, false};
constexpr Key kCSharp{7, false};
constexpr Key kCFlat{-7, false};
constexpr Key kAMinor{0, true};
constexpr Key kDMinor{-1, true};
constexpr Key kFSharpMinor{3, true};
constexpr Key kGSharpMinor{5, true};

TEST(Spelling, PitchesAreSpelledByTheKeyAndPlacedOnTheGuitarStaff)
{
    struct Case
    {
        Key key;
        int midi;
        Spelling want;
        int position; // treble clef with the 8 below
    };
    const Case cases[] = {
        {kC, 60, {0, 0, 4}, 5},           // C4 written in the third space
        {kC, 61, {0, 1, 4}, 5},           // chromatic in C: a sharp
        {kC, 70, {5, 1, 4}, 10},          // A#, not Bb
        {kC, 40, {2, 0, 2}, -7},          // the open low E, under three ledger lines
        {kC, 64, {2, 0, 4}, 7},           // the open high E
        {kG, 66, {3, 1, 4}, 8},           // the key's own F#
        {kG, 65, {3, 0, 4}, 8},           // F natural in G
        {kG, 63, {1, 1, 4}, 6},           // D#
        {kD, 61, {0, 1, 4}, 5},           // C# of the key
        {kF, 70, {6, -1, 4}, 11},         // the key's Bb
        {kF, 66, {4, -1, 4}, 9},          // chromatic in a flat key: Gb
        {kF, 71, {6, 0, 4}, 11},          // B natural
        {kBb, 63, {2, -1, 4}, 7},         // Eb
        {kBb, 61, {1, -1, 4}, 6},         // Db
        {kFSharp, 65, {2, 1, 4}, 7},      // E# in F# major
        {kGFlat, 71, {0, -1, 5}, 12},     // Cb5 sounds as B4
        {kCSharp, 60, {6, 1, 3}, 4},      // B#3 sounds as C4
        {kCFlat, 64, {3, -1, 4}, 8},      // Fb4 sounds as E4
        {kAMinor, 68, {4, 1, 4}, 9},      // the leading tone G#
        {kDMinor, 61, {0, 1, 4}, 5},      // C#, though the key has a flat
        {kDMinor, 70, {6, -1, 4}, 11},    // Bb of the key
        {kFSharpMinor, 65, {2, 1, 4}, 7}, // E#, not F
        {kGSharpMinor, 67, {3, 2, 4}, 8}, // F double sharp
        {kC, 0, {0, 0, -1}, -30},         // the lowest MIDI note
        {kC, 127, {4, 0, 9}, 44},         // and the highest
    };
    for (const Case& c : cases) {
        const Spelling s = spell(c.midi, c.key);
        EXPECT_EQ(s, c.want) << "midi " << c.midi << " fifths " << c.key.fifths;
        EXPECT_EQ(staffPosition(s, Clef::Treble8vb), c.position) << "midi " << c.midi;
    }
}

TEST(Spelling, MajorKeysWriteEveryPitchWithTheirOwnKindOfAccidental)
{
    for (int fifths = -7; fifths <= 7; ++fifths) {
        for (int midi = 0; midi <= 127; ++midi) {
            const Spelling s = spell(midi, Key{fifths, false});
            ASSERT_EQ(midiOf(s), midi) << "fifths " << fifths;
            ASSERT_GE(s.step, 0);
            ASSERT_LE(s.step, 6);
            // Sharps in sharp keys (and C), flats in flat keys.
            if (fifths >= 0)
                EXPECT_GE(s.alter, 0) << "fifths " << fifths << " midi " << midi;
            else
                EXPECT_LE(s.alter, 0) << "fifths " << fifths << " midi " << midi;
            // No major key needs a double sharp or flat.
            EXPECT_LE(std::abs(s.alter), 1) << "fifths " << fifths << " midi " << midi;
        }
    }
}

TEST(Spelling, MinorKeysSoundEveryPitchTheySpell)
{
    for (int fifths = -7; fifths <= 7; ++fifths) {
        for (int midi = 0; midi <= 127; ++midi)
            ASSERT_EQ(midiOf(spell(midi, Key{fifths, true})), midi) << "fifths " << fifths;
    }
}

TEST(Spelling, ClefsPlaceTheirLinesWhereReadersExpect)
{
    struct Case
    {
        Clef clef;
        int midi;
        int position;
    };
    const Case cases[] = {
        {Clef::Treble, 64, 0},     // E4 on the bottom line
        {Clef::Treble, 77, 8},     // F5 on the top line
        {Clef::Treble, 60, -2},    // middle C on a ledger line
        {Clef::Treble8vb, 52, 0},  // E3 sounds from the bottom line
        {Clef::Bass8vb, 31, 0},    // G1 sounds from the bottom line
        {Clef::Bass8vb, 28, -2},   // the bass's open E on the first ledger line below
        {Clef::Bass8vb, 43, 7},    // the open G in the top space
        {Clef::Percussion, 64, 0}, // pitches on a drum staff read as treble
    };
    for (const Case& c : cases)
        EXPECT_EQ(staffPosition(spell(c.midi, kC), c.clef), c.position) << c.midi;
}

TEST(Spelling, KeyNamesFromBothKindsOfScoreFile)
{
    struct Case
    {
        std::string name;
        std::optional<Key> want;
    };
    const std::vector<Case> cases = {
        {"C major", Key{0, false}},
        {"G major", Key{1, false}},
        {"F# major", Key{6, false}},
        {"C# major", Key{7, false}},
        {"F major", Key{-1, false}},
        {"Bb major", Key{-2, false}},
        {"Cb major", Key{-7, false}},
        // Binary files: named after the major key with the same signature.
        {"C minor", Key{0, true}},
        {"A minor", Key{3, true}},
        {"Eb minor", Key{-3, true}},
        // GPIF files: the minor tonic with an "m".
        {"Am minor", Key{0, true}},
        {"Em minor", Key{1, true}},
        {"D#m minor", Key{6, true}},
        {"Bbm minor", Key{-5, true}},
        {"Ebm minor", Key{-6, true}},
        {"", std::nullopt},
        {"C", std::nullopt},
        {"H major", std::nullopt},
        {"Cm major", std::nullopt},
        {"G# major", std::nullopt}, // eight sharps
        {"Fbm minor", std::nullopt},
        {"C# major ", std::nullopt},
        {"C## major", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyFromName(c.name), c.want) << '"' << c.name << '"';
}

TEST(Clef, ChosenFromTheRangeOfTheOpenStrings)
{
    struct Case
    {
        const char* what;
        std::vector<std::int64_t> tuning;
        Clef want;
    };
    const std::vector<Case> cases = {
        {"guitar", {64, 59, 55, 50, 45, 40}, Clef::Treble8vb},
        {"drop D", {64, 59, 55, 50, 45, 38}, Clef::Treble8vb},
        {"seven strings", {64, 59, 55, 50, 45, 40, 35}, Clef::Treble8vb},
        {"eight strings", {64, 59, 55, 50, 45, 40, 35, 30}, Clef::Treble8vb},
        {"baritone", {59, 54, 50, 45, 40, 35}, Clef::Treble8vb},
        {"bass", {43, 38, 33, 28}, Clef::Bass8vb},
        {"five-string bass", {43, 38, 33, 28, 23}, Clef::Bass8vb},
        {"six-string bass", {48, 43, 38, 33, 28, 23}, Clef::Bass8vb},
        {"ukulele", {69, 64, 60, 67}, Clef::Treble},
        {"mandolin", {76, 69, 62, 55}, Clef::Treble},
        {"no strings", {}, Clef::Treble8vb},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clefForTuning(c.tuning), c.want) << c.what;
}

TEST(LedgerLines, FromTheStaffOutToTheNote)
{
    struct Case
    {
        int position;
        std::vector<int> want;
    };
    const std::vector<Case> cases = {
        {0, {}},
        {8, {}},
        {-1, {}},
        {9, {}},
        {-2, {-2}},
        {-3, {-2}},
        {-7, {-2, -4, -6}},
        {10, {10}},
        {11, {10}},
        {14, {10, 12, 14}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ledgerLines(c.position), c.want) << c.position;
}

TEST(BarAccidentals, CarriedThroughTheBarAndCancelledWithNaturals)
{
    struct Note
    {
        Spelling s;
        bool tiedOver = false;
    };
    struct Case
    {
        const char* what;
        Key key;
        std::vector<Note> notes;
        std::vector<std::optional<int>> want;
    };
    const Spelling f4{3, 0, 4}, fis4{3, 1, 4}, fis5{3, 1, 5}, fisis4{3, 2, 4};
    const Spelling b4{6, 0, 4}, bes4{6, -1, 4};
    const Spelling c4{0, 0, 4}, cis4{0, 1, 4};
    const std::vector<Case> cases = {
        {"a sharp holds for the bar", kC, {{fis4}, {fis4}, {f4}}, {1, std::nullopt, 0}},
        {"only in its own octave", kC, {{fis4}, {fis5}}, {1, 1}},
        {"the key's sharp needs none", kG, {{fis4}, {f4}, {fis4}}, {std::nullopt, 0, 1}},
        {"the key's flat needs none", kF, {{bes4}, {b4}, {bes4}}, {std::nullopt, 0, -1}},
        {"a natural holds too",
         kD,
         {{cis4}, {c4}, {c4}, {cis4}},
         {std::nullopt, 0, std::nullopt, 1}},
        {"a note tied over shows none and changes nothing",
         kC,
         {{cis4, true}, {cis4}, {c4}},
         {std::nullopt, 1, 0}},
        {"a double sharp and back to the key's sharp", kGSharpMinor, {{fisis4}, {fis4}}, {2, 1}},
    };
    for (const Case& c : cases) {
        BarAccidentals bar(c.key);
        std::vector<std::optional<int>> got;
        for (const Note& n : c.notes)
            got.push_back(bar.next(n.s, n.tiedOver));
        EXPECT_EQ(got, c.want) << c.what;
    }
}

} // namespace
} // namespace corvanta::notation
