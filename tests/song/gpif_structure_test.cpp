/*
 * Checks how the GPIF reader turns documents made with GpifBuilder into Song data: header fields
 * and their defaults, the starting tempo and the tempo map, repeats, endings, directions and keys
 * on master bars, rhythm lengths in ticks, time signatures, tunings, the chain from master bar
 * through bar, voice and beat to note, and chord names. Most tests build a document, parse it as a
 * GP7 archive through readGpif and look at the first track's measures. The table tests call
 * gp6KeyName, gp6RhythmTicks and chordNameFromItem directly and label each failure with its case.
 */
#include "gpif_fixture.h"
#include "song/gp6_reader.h"
#include "song/gpif/gpif_chord_catalog.h"
#include "song/gpif/gpif_values.h"

#include <gtest/gtest.h>

namespace corvanta::song {
namespace {

using testing::el;
using testing::GpifBuilder;
using testing::property;
using testing::Xml;
using testing::zipArchive;

Song read(const GpifBuilder& g)
{
    return testing::readGpif(g);
}

// With no track or no measure this records a nonfatal failure and returns a static empty
// MeasureData, so the checks that follow run against defaults instead of indexing out of range.
const MeasureData& firstMeasure(const Song& s)
{
    static const MeasureData kNone;
    if (s.Tracks.empty() || s.Tracks[0].Measures.empty()) {
        ADD_FAILURE() << "song has no measure";
        return kNone;
    }
    return s.Tracks[0].Measures[0];
}

TEST(GpifStructure, SongHeaderAndDefaults)
{
    GpifBuilder g = GpifBuilder::oneBar();
    g.score()
        .add(el("Title", "  "))
        .add(el("Artist", " Band "))
        .add(el("Album", "<![CDATA[Rec]]>"));
    const Song s = read(g);
    // A title of only spaces falls back to Untitled, surrounding spaces are trimmed and CDATA
    // content is read as text; tempo and time signature keep their defaults.
    EXPECT_EQ(s.Title, "Untitled");
    EXPECT_EQ(s.Artist, "Band");
    EXPECT_EQ(s.Album, "Rec");
    EXPECT_EQ(s.Tempo, 120);
    EXPECT_EQ(s.TimeSignature, "4/4");

    // A master bar but no tracks still yields exactly one track, equal to defaultTrack().
    GpifBuilder empty;
    empty.masterBar("0");
    const Song none = read(empty);
    ASSERT_EQ(none.Tracks.size(), 1u);
    EXPECT_EQ(none.Tracks[0], defaultTrack());
}

TEST(GpifStructure, TempoIsTheFirstTempoOfTheFirstBar)
{
    struct Auto
    {
        std::string type, value, bar, text;
    };
    struct Case
    {
        const char* what;
        std::vector<Auto> autos;
        std::int64_t tempo;
        std::string tempoText;
    };
    // Expected: the first readable Tempo automation on bar 0 wins, with the decimal dropped (132.7
    // gives 132) and a leading space accepted. One found only on a later bar leaves 120. TempoText
    // is the first label found on any bar, even when the tempo itself comes from bar 0.
    const std::vector<Case> cases = {
        {"none", {}, 120, ""},
        {"later changes ignored",
         {{"Tempo", "100 2", "0", ""}, {"Tempo", "132.7 2", "4", ""}},
         100,
         ""},
        {"decimal truncated", {{"Tempo", " 132.7 2", "0", ""}}, 132, ""},
        {"only a later bar", {{"Tempo", "90 2", "3", ""}}, 120, ""},
        {"unreadable first, readable second",
         {{"Tempo", "fast", "0", ""}, {"Tempo", "88 2", "0", ""}},
         88,
         ""},
        {"other automation types skipped", {{"Sound", "77", "0", ""}}, 120, ""},
        {"first label wins",
         {{"Tempo", "60", "0", ""},
          {"Tempo", "70", "2", "Allegro"},
          {"Tempo", "80", "3", "Presto"}},
         60,
         "Allegro"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GpifBuilder g = GpifBuilder::oneBar();
        for (const auto& a : c.autos)
            g.automation(a.type, a.value, a.bar, a.text);
        const Song s = read(g);
        EXPECT_EQ(s.Tempo, c.tempo);
        EXPECT_EQ(s.TempoText, c.tempoText);
    }
}

TEST(GpifStructure, MasterBarMarks)
{
    // Expected: RepeatClose is 2 when count is missing or 0, else the count. Each ending number n
    // sets bit n - 1, so "3" gives 4, "1 2" gives 3, "1,3" gives 5, and text without numbers gives
    // 0. Direction is the display text of the last Directions child, with an unknown word kept as
    // written.
    struct Case
    {
        const char* what;
        std::vector<Xml> children;
        std::int64_t repeatClose = 0;
        bool repeatOpen = false;
        std::int64_t endings = 0;
        std::string direction;
    };
    // A null count leaves the count attribute out altogether.
    auto repeat = [](const char* start, const char* end, const char* count) {
        Xml r("Repeat");
        r.attr("start", start).attr("end", end);
        if (count)
            r.attr("count", count);
        return r;
    };
    auto directions = [](std::vector<Xml> items) {
        Xml d("Directions");
        for (auto& i : items)
            d.add(std::move(i));
        return d;
    };
    // what, children, repeat close, repeat open, endings, direction
    const std::vector<Case> cases = {
        {"repeat end without count", {repeat("false", "true", nullptr)}, 2, false, 0, ""},
        {"repeat end count 3", {repeat("true", "true", "3")}, 3, true, 0, ""},
        {"repeat end count 0", {repeat("false", "true", "0")}, 2, false, 0, ""},
        {"repeat start only", {repeat("true", "false", "0")}, 0, true, 0, ""},
        {"one ending is an ending number", {el("AlternateEndings", "3")}, 0, false, 4, ""},
        {"endings listed with spaces", {el("AlternateEndings", "1 2")}, 0, false, 3, ""},
        {"endings listed with commas", {el("AlternateEndings", "1,3")}, 0, false, 5, ""},
        {"ending text without numbers", {el("AlternateEndings", "x")}, 0, false, 0, ""},
        {"target segno", {directions({el("Target", "Segno")})}, 0, false, 0, "%"},
        {"jump names the direction",
         {directions({el("Jump", "DaCapoAlFine")})},
         0,
         false,
         0,
         "D.C. al Fine"},
        {"double coda", {directions({el("Target", "DoubleCoda")})}, 0, false, 0, "%% Double Coda"},
        {"last child decides",
         {directions({el("Target", "Coda"), el("Jump", "DaSegnoSegnoAlFine")})},
         0,
         false,
         0,
         "D.S.S. al Fine"},
        {"unknown word shown as written",
         {directions({el("Jump", "ToTheEnd")})},
         0,
         false,
         0,
         "ToTheEnd"},
        {"element named after the direction", {directions({el("Segno")})}, 0, false, 0, "%"},
    };
    // Each case builds its own document instead of using oneBar, whose master bar would come first
    // and take the measure the marks must land on.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GpifBuilder h;
        h.track("Guitar", "40 45 50 55 59 64");
        Xml& mb = h.masterBar("0");
        for (const auto& child : c.children)
            mb.add(child);
        h.bar("0", "0 -1 -1 -1");
        h.voice("0", "0");
        h.rhythm("0", "Quarter");
        const Song song = read(h);
        const MeasureData& m = firstMeasure(song);
        EXPECT_EQ(m.RepeatClose, c.repeatClose);
        EXPECT_EQ(m.RepeatOpen, c.repeatOpen);
        EXPECT_EQ(m.RepeatAlternative, c.endings);
        EXPECT_EQ(m.Direction, c.direction);
    }
}

TEST(GpifStructure, KeyNames)
{
    struct Case
    {
        const char *count, *transposeAs, *mode, *name;
    };
    // The count is signed, negative for flats: -2 gives Bb. A minor mode names the minor key's
    // root with m and minor, as in Em minor, and mode "1" is read as minor. A count past the named
    // keys, such as 7, or an unreadable one gives an empty name.
    const Case cases[] = {
        {"0", "Sharps", "Major", "C major"},  {"-2", "Sharps", "Major", "Bb major"},
        {"1", "Sharps", "Minor", "Em minor"}, {"3", "Flats", "1", "Cm minor"},
        {"6", "Sharps", "Major", "F# major"}, {"7", "Sharps", "Major", ""},
        {"x", "Sharps", "Major", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gpif::gp6KeyName(c.count, c.transposeAs, c.mode), c.name) << c.count << c.mode;

    GpifBuilder g = GpifBuilder::oneBar();
    // The second master bar carries the key, with spaces around the count; the first has none, and
    // the song's key comes from this one: D major for two sharps.
    g.masterBar("0").add(Xml("Key").add(el("AccidentalCount", " 2 ")).add(el("Mode", "Major")));
    EXPECT_EQ(read(g).KeySignature, "D major");
}

TEST(GpifStructure, EveryMeasureKeepsTheKeyOfItsMasterBar)
{
    GpifBuilder g = GpifBuilder::oneBar();
    auto key = [](const char* count, const char* mode) {
        return Xml("Key").add(el("AccidentalCount", count)).add(el("Mode", mode));
    };
    // Measures follow master bars one to one. A master bar without Key keeps the previous key,
    // while one whose key has no name gives an empty key instead.
    g.masterBar("0").add(key("1", "Major"));
    g.masterBar("0"); // no key: the one before holds
    g.masterBar("0").add(key("-3", "Major"));
    g.masterBar("0").add(key("7", "Major")); // beyond the names: unknown
    const Song song = read(g);
    ASSERT_EQ(song.Tracks.size(), 1u);
    std::vector<std::string> keys;
    for (const auto& m : song.Tracks[0].Measures)
        keys.push_back(m.Key);
    // The first master bar is the builder's own, without a key.
    EXPECT_EQ(keys, (std::vector<std::string>{"", "G major", "G major", "Eb major", ""}));
}

TEST(GpifStructure, RhythmTicks)
{
    struct Case
    {
        const char *value, *dots, *num, *den, *num2, *den2;
        std::int64_t ticks;
    };
    // A quarter is 960 ticks and each dot adds half of the last part: two dots give 960 + 480 +
    // 240 = 1680. A num:den tuplet scales by den/num, so a triplet eighth is 480 * 2/3 = 320 and a
    // dotted triplet quarter 1440 * 2/3 = 960. A zero or unreadable tuplet part is ignored, and
    // Sixteenth gives 960 like a quarter. Nested tuplets multiply and the result is truncated: 480
    // * 2/3 * 2/3 = 213.3 gives 213, and 960 * 4/5 * 2/3 = 512.
    const Case cases[] = {
        {"Quarter", "", "", "", "", "", 960},
        {"Quarter", "1", "3", "2", "", "", 960},
        {"Eighth", "", "3", "2", "", "", 320},
        {"Quarter", "2", "", "", "", "", 1680},
        {"Whole", "", "", "", "", "", 3840},
        {"128th", "", "", "", "", "", 30},
        {"Sixteenth", "", "", "", "", "", 960},
        {"Eighth", "", "0", "2", "", "", 480},
        {"Eighth", "", "3", "x", "", "", 480},
        // A triplet inside a triplet: both shorten the note.
        {"Eighth", "", "3", "2", "3", "2", 213},
        {"Quarter", "", "5", "4", "3", "2", 512},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gpif::gp6RhythmTicks("0", c.value, c.dots, c.num, c.den, c.num2, c.den2), c.ticks)
            << c.value << " dots " << c.dots << " " << c.num << ":" << c.den << " " << c.num2 << ":"
            << c.den2;
    }
}

TEST(GpifStructure, TuningComesFromTheTuningProperty)
{
    GpifBuilder g;
    // GP7: the first staff's last Tuning property; later staves do not count.
    Xml& gp7 = g.track("Bass");
    Xml staff1("Staff");
    staff1.add(Xml("Properties")
                   .add(property("Tuning", "Pitches", "1 2 3"))
                   .add(property("Tuning", "Pitches", "28 33 38 43")));
    Xml staff2("Staff");
    staff2.add(Xml("Properties").add(property("Tuning", "Pitches", "50 60")));
    gp7.add(Xml("Staves").add(staff1).add(staff2));
    // GP6: the track's own properties.
    g.track("Seven").add(
        Xml("Properties").add(property("Tuning", "Pitches", "35 40 45 50 55 59 x")));
    // No tuning anywhere.
    g.track("Voice");
    // GP6 percussion without tuning.
    g.track("Drums").add(Xml("GeneralMidi").attr("table", "Percussion"));
    const Song s = read(g);
    ASSERT_EQ(s.Tracks.size(), 4u);
    // Tunings list the highest string first, the reverse of the Pitches text, with names such as
    // G2 for 43. In the GP6 track the unreadable x becomes 0 and, once reversed, comes first. A
    // track without tuning gets standard tuning, and the percussion track gets six zeros.
    EXPECT_EQ(s.Tracks[0].TuningMIDI, (std::vector<std::int64_t>{43, 38, 33, 28}));
    EXPECT_EQ(s.Tracks[0].Tuning, (std::vector<std::string>{"G2", "D2", "A1", "E1"}));
    EXPECT_EQ(s.Tracks[1].TuningMIDI, (std::vector<std::int64_t>{0, 59, 55, 50, 45, 40, 35}));
    EXPECT_EQ(s.Tracks[2].TuningMIDI, standardTuningMIDI());
    EXPECT_EQ(s.Tracks[2].Tuning, defaultTrack().Tuning);
    EXPECT_EQ(s.Tracks[3].TuningMIDI, (std::vector<std::int64_t>(6, 0)));
}

TEST(GpifStructure, TracksStavesAndVoicesSelectTheBarShown)
{
    GpifBuilder g;
    // A piano with two staves, then a guitar: the guitar reads the third bar of each list.
    Xml& piano = g.track("Piano");
    // The piano's two staves take the first two positions in each master bar's Bars list, so the
    // guitar, the second track, reads the third.
    piano.add(Xml("Staves").add(Xml("Staff")).add(Xml("Staff")));
    g.track("", "40 45 50 55 59 64");
    // For the guitar, master bar 0 gives bar 2, whose voice 2 holds beats 2, 2, 2 and 9, and
    // master bar 1 gives bar 5; master bar 2 lists only two bars.
    g.masterBar("0 1 2");
    g.masterBar("3 4 5");
    g.masterBar("6 7");
    g.bar("0", "0 -1 -1 -1");
    g.bar("1", "1 -1 -1 -1");
    g.bar("2", "2 -1 -1 -1");
    g.bar("3", "-1 -1 -1 -1");
    g.bar("4", "-1 -1 -1 -1");
    // The first voice slot is empty: another voice must not take its place.
    g.bar("5", "-1 3 -1 -1");
    g.voice("0", "0");
    g.voice("1", "1 1");
    g.voice("2", "2 2 2 9");
    g.voice("3", "0");
    g.beat("0", "0", "0");
    g.beat("1", "0");
    g.beat("2", "1", "0 99");
    g.rhythm("0", "Quarter");
    g.rhythm("1", "Eighth");
    g.note("0", "3", "5");
    const Song s = read(g);
    ASSERT_EQ(s.Tracks.size(), 2u);
    // An empty track name becomes Track followed by the track's one-based position.
    EXPECT_EQ(s.Tracks[1].Name, "Track 2");
    for (const auto& t : s.Tracks) {
        ASSERT_EQ(t.Measures.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(t.Measures[i].Number, static_cast<std::int64_t>(i + 1));
    }
    EXPECT_EQ(s.Tracks[0].Measures[0].Beats.size(), 1u);
    const auto& guitar = s.Tracks[1].Measures;
    // Beat 9 is unknown: an empty beat of no length, kept in its place.
    ASSERT_EQ(guitar[0].Beats.size(), 4u);
    // Beat 2 uses rhythm 1, an eighth, so 480 ticks.
    EXPECT_EQ(guitar[0].Beats[0].Duration, 480);
    ASSERT_EQ(guitar[0].Beats[0].Notes.size(), 1u) << "unknown note 99 is left out";
    // GPIF string 5 of six, counted from the lowest, becomes string 1.
    EXPECT_EQ(guitar[0].Beats[0].Notes[0].String, 1);
    EXPECT_EQ(guitar[0].Beats[0].Notes[0].Fret, 3);
    EXPECT_EQ(guitar[0].Beats[3], BeatData{});
    // Bar 5's first slot is -1, so this measure has no beats although its second slot names voice
    // 3.
    EXPECT_TRUE(guitar[1].Beats.empty());
    EXPECT_TRUE(guitar[2].Beats.empty()) << "bar list too short for this track";
}

TEST(GpifStructure, TimeSignatureNumbers)
{
    struct Case
    {
        const char* time;
        std::int64_t num, den;
    };
    const Case cases[] = {
        {"7/8", 7, 8}, {"12/16", 12, 16}, {"x/4", 0, 4}, {"4", 0, 0}, {" 3/4", 0, 4}};
    for (const auto& c : cases) {
        GpifBuilder g;
        g.track("G", "40 45 50 55 59 64");
        g.masterBar("0", c.time);
        const Song song = read(g);
        const MeasureData& m = firstMeasure(song);
        EXPECT_EQ(m.Numerator, c.num) << c.time;
        EXPECT_EQ(m.Denominator, c.den) << c.time;
    }
}

TEST(GpifStructure, NotesNeedAnIntegerFretAndString)
{
    GpifBuilder g = GpifBuilder::oneBar();
    g.beat("0", "0", "0 1 2 3 4");
    g.note("0", "5", "4");   // string 4 of six, lowest first -> string 2
    g.note("1", "5.0", "3"); // fret is not an integer
    g.note("2", "7", "0.5"); // string is not an integer
    g.note("3", "2", "");    // no string
    g.note("4", "0", "0");
    const Song song = read(g);
    const MeasureData& m = firstMeasure(song);
    ASSERT_EQ(m.Beats.size(), 1u);
    // Notes with a non-integer fret or string, or with no string, are dropped, and the two kept
    // stay in order; GPIF string 0 of six becomes string 6.
    ASSERT_EQ(m.Beats[0].Notes.size(), 2u);
    EXPECT_EQ(m.Beats[0].Notes[0].String, 2);
    EXPECT_EQ(m.Beats[0].Notes[0].Fret, 5);
    EXPECT_EQ(m.Beats[0].Notes[1].String, 6);
    EXPECT_EQ(m.Beats[0].Notes[1].Fret, 0);
}

// A null id or name leaves that attribute out, and an empty chord list writes no Chord child.
Xml chordItem(const char* id, const char* name, std::vector<Xml> chord = {})
{
    Xml item("Item");
    if (id)
        item.attr("id", id);
    if (name)
        item.attr("name", name);
    if (!chord.empty()) {
        Xml c("Chord");
        for (auto& part : chord)
            c.add(std::move(part));
        item.add(std::move(c));
    }
    return item;
}

// A KeyNote or BassNote element, named by tag, with step and accidental attributes.
Xml note(const char* tag, const char* step, const char* accidental)
{
    Xml n(tag);
    n.attr("step", step).attr("accidental", accidental);
    return n;
}

// Omitted defaults to "false", so only the cases that drop a degree set it.
Xml degree(const char* interval, const char* alteration, const char* omitted = "false")
{
    Xml d("Degree");
    d.attr("interval", interval).attr("alteration", alteration).attr("omitted", omitted);
    return d;
}

TEST(GpifStructure, ChordNamesComeFromEachTracksOwnItems)
{
    GpifBuilder g;
    // Wraps the items in a DiagramCollection property inside a Properties element, where the
    // reader looks for each track's chords.
    auto collection = [](std::vector<Xml> items) {
        Xml list("Items");
        for (auto& i : items)
            list.add(std::move(i));
        return Xml("Properties").add(property("DiagramCollection").add(std::move(list)));
    };
    Xml& first = g.track("One", "40 45 50 55 59 64");
    first.add(
        collection({chordItem(nullptr, "C"), chordItem("2", "Em"),
                    chordItem("3", nullptr,
                              {note("KeyNote", "C", "Sharp"), note("BassNote", "C", "Sharp"),
                               degree("Third", "Minor"), degree("Fifth", "Perfect"),
                               degree("Seventh", "Minor")}),
                    chordItem("4", "",
                              {note("KeyNote", "E", "Natural"), note("BassNote", "G", "Sharp"),
                               degree("Third", "Major"), degree("Seventh", "Minor")})}));
    g.track("Two", "40 45 50 55 59 64").add(collection({chordItem("2", "Am")}));
    // Master bar i holds bar i for track one and bar i + 4 for track two, and bar b puts voice b
    // in its first slot.
    g.masterBar("0 4");
    g.masterBar("1 5");
    g.masterBar("2 6");
    g.masterBar("3 7");
    for (int b = 0; b < 8; ++b)
        g.bar(std::to_string(b), std::to_string(b) + " -1 -1 -1");
    // Track one: a beat without chord, then chord 2; chord 3; chord 4; a chord-less bar.
    g.voice("0", "0 1");
    g.voice("1", "2");
    g.voice("2", "3");
    g.voice("3", "0");
    g.voice("4", "1");
    g.voice("5", "4");
    g.voice("6", "0");
    g.voice("7", "0");
    g.rhythm("0", "Quarter");
    g.beat("0", "0");
    g.beat("1", "0").add(el("Chord", "2"));
    g.beat("2", "0").add(el("Chord", "3"));
    g.beat("3", "0").add(el("Chord", "4"));
    g.beat("4", "0").add(el("Chord", "7"));
    const Song s = read(g);
    ASSERT_EQ(s.Tracks.size(), 2u);
    const auto& one = s.Tracks[0].Measures;
    const auto& two = s.Tracks[1].Measures;
    ASSERT_EQ(one.size(), 4u);
    // Bar 0's first beat has no chord, so the measure takes chord 2 from the second beat, which
    // its item names Em.
    EXPECT_EQ(one[0].Chord, "Em");
    // Item 3 has no name, so one is built from its degrees: C# with minor third, perfect fifth and
    // minor seventh gives C#m7.
    EXPECT_EQ(one[1].Chord, "C#m7");
    // An empty name counts as none, and a bass note other than the root is added after a slash.
    EXPECT_EQ(one[2].Chord, "E7/G#");
    EXPECT_EQ(one[3].Chord, "") << "an item without identifier names nothing";
    EXPECT_EQ(two[0].Chord, "Am") << "identifier 2 of the second track is its own chord";
    EXPECT_EQ(two[1].Chord, "") << "unknown chord identifier";
}

TEST(GpifStructure, ChordNameFromDegrees)
{
    struct Case
    {
        std::vector<Xml> parts;
        const char* name;
    };
    std::vector<Case> cases;
    cases.push_back({{note("KeyNote", "A", "Flat")}, "Ab"});
    cases.push_back(
        {{note("KeyNote", "C", "Natural"), degree("Third", "Major"), degree("Fifth", "Augmented")},
         "Caug"});
    cases.push_back(
        {{note("KeyNote", "B", "Natural"), degree("Third", "Minor"), degree("Fifth", "Diminished")},
         "Bdim"});
    cases.push_back({{note("KeyNote", "B", "Natural"), degree("Third", "Minor"),
                      degree("Fifth", "Diminished"), degree("Seventh", "Minor")},
                     "Bm7b5"});
    cases.push_back(
        {{note("KeyNote", "F", "Natural"), degree("Third", "Major"), degree("Seventh", "Major")},
         "Fmaj7"});
    cases.push_back({{note("KeyNote", "G", "Natural"), degree("Third", "Minor"),
                      degree("Seventh", "Diminished")},
                     "Gdim7"});
    // An omitted minor third gives no quality, so only the root is named.
    cases.push_back({{note("KeyNote", "D", "Natural"), degree("Third", "Minor", "true")}, "D"});
    // An empty step gives no name at all, whatever the degrees say.
    cases.push_back({{note("KeyNote", "", "Natural"), degree("Third", "Minor")}, ""});
    for (auto& c : cases) {
        Xml chord("Chord");
        for (auto& p : c.parts)
            chord.add(std::move(p));
        // The chord is parsed straight from the builder's markup with pugixml, with no archive or
        // document around it.
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(chord.str().c_str()));
        EXPECT_EQ(gpif::chordNameFromItem(doc.child("Chord")), c.name) << chord.str();
    }
}

// Every tempo automation joins the tempo map at its bar and its place in the bar (a fraction of
// the bar's length), in quarter notes per minute whatever note value it counts.
TEST(GpifStructure, TempoAutomationsBecomeTempoChangesAtTheirPlace)
{
    GpifBuilder h;
    h.track("Guitar", "40 45 50 55 59 64");
    h.masterBar("0", "3/4");
    h.masterBar("1", "6/8");
    h.bar("0", "0 -1 -1 -1");
    h.bar("1", "0 -1 -1 -1");
    h.voice("0", "0");
    h.rhythm("0", "Quarter");
    h.automation("Tempo", "90 2", "0").add(el("Position", "0"));
    h.automation("Tempo", "80 3", "0").add(el("Position", "0.5"));     // dotted quarters
    h.automation("Tempo", "132.5 2", "1").add(el("Position", "0.25")); // decimal kept
    h.automation("Tempo", "100 1", "1");                               // eighths, no position
    h.automation("Tempo", "fast", "1");
    h.automation("Tempo", "70 2", "7"); // no such bar
    h.automation("Tempo", "-5 2", "1");
    const Song song = read(h);
    EXPECT_EQ(song.Tempo, 90);
    // Expected: bar 0 is 3/4, three quarters or 2880 ticks, so position 0.5 is tick 1440, and 80
    // dotted quarters are 80 * 1.5 = 120 quarters per minute. Bar 1 is 6/8, also 2880 ticks, so
    // 0.25 is tick 720. 100 eighths make 50 quarters at tick 0 and sort ahead of 132.5, which was
    // added earlier. The unreadable, negative and missing-bar automations are left out, and Tempo
    // is the first change, 90.
    EXPECT_EQ(
        song.TempoChanges,
        (std::vector<TempoChange>{{0, 0, 90.0}, {0, 1440, 120.0}, {1, 0, 50.0}, {1, 720, 132.5}}));
}

// A real file puts several signs on one measure: every one is kept with its kind, while the
// shown text stays the last one's.
TEST(GpifStructure, EveryDirectionOfAMasterBarIsKept)
{
    GpifBuilder h;
    h.track("Guitar", "40 45 50 55 59 64");
    Xml& mb = h.masterBar("0");
    Xml d("Directions");
    for (const char* target : {"Coda", "DoubleCoda", "Segno", "SegnoSegno", "Fine"})
        d.add(el("Target", target));
    d.add(el("Jump", "ToTheEnd"));
    mb.add(std::move(d));
    h.bar("0", "0 -1 -1 -1");
    h.voice("0", "0");
    h.rhythm("0", "Quarter");
    // firstMeasure returns a reference into the temporary Song, so m is copied before that Song is
    // destroyed at the end of this statement.
    const MeasureData m = firstMeasure(read(h));
    EXPECT_EQ(m.Direction, "ToTheEnd");
    // Directions keeps the five targets in document order with their kinds, while the unknown jump
    // shows only in Direction.
    EXPECT_EQ(m.Directions,
              (std::vector<DirectionMark>{{DirectionKind::Coda, "% Coda"},
                                          {DirectionKind::DoubleCoda, "%% Double Coda"},
                                          {DirectionKind::Segno, "%"},
                                          {DirectionKind::SegnoSegno, "%%"},
                                          {DirectionKind::Fine, "Fine"}}));
}

} // namespace
} // namespace corvanta::song
