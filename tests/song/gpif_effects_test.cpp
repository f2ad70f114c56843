/*
 * Checks how the GPIF reader turns note and beat properties and elements into NoteData and
 * BeatData fields. oneNote and oneBeat build a one-bar document through GpifBuilder, read it with
 * testing::readGpif, and hand back the single note or beat. If the shape is wrong they record a
 * failure and return a default value, so the comparison that follows also fails. The larger tests
 * wire tracks, bars, voices, beats and notes together by id to check behaviour that spans beats:
 * legato direction, grace beats folding into the next note, and notes written by pitch being
 * placed on strings.
 */
#include "gpif_fixture.h"
#include "song/gp6_reader.h"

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

// All beats of the first track, measure after measure.
std::vector<BeatData> beatsOf(const Song& s)
{
    // Empty when the song has no tracks; otherwise only track 0 is flattened, in measure order.
    std::vector<BeatData> out;
    if (s.Tracks.empty())
        return out;
    for (const auto& m : s.Tracks[0].Measures)
        out.insert(out.end(), m.Beats.begin(), m.Beats.end());
    return out;
}

// One beat holding one note (fret 5 on the lowest string's neighbour) with the given extras.
NoteData oneNote(std::vector<Xml> props, std::vector<Xml> elements = {})
{
    // GPIF string index 1 comes back as String 5, so the reader counts strings as 6 minus the
    // index. The note is fret 5 there, and every expected NoteData starts from String 5, Fret 5.
    GpifBuilder g = GpifBuilder::oneBar();
    g.beat("0", "0", "0");
    Xml& n = g.note("0", "5", "1", std::move(props));
    // Extra elements go under the note itself, while `props` were already passed to the builder's
    // note call.
    for (auto& e : elements)
        n.add(std::move(e));
    const auto beats = beatsOf(read(g));
    // Returning a default NoteData lets the caller's EXPECT_EQ report the difference instead of
    // indexing past the end.
    if (beats.size() != 1 || beats[0].Notes.size() != 1) {
        ADD_FAILURE() << "expected one beat with one note";
        return {};
    }
    return beats[0].Notes[0];
}

BeatData oneBeat(std::vector<Xml> elements, std::vector<Xml> props = {})
{
    GpifBuilder g = GpifBuilder::oneBar();
    // Elements go straight under the beat. Properties are wrapped in one Properties element, and
    // only when there are any.
    Xml& b = g.beat("0", "0", "0");
    for (auto& e : elements)
        b.add(std::move(e));
    if (!props.empty()) {
        Xml p("Properties");
        for (auto& x : props)
            p.add(std::move(x));
        b.add(std::move(p));
    }
    // The note is added after the beat's extras, so every beat under test holds exactly one note.
    g.note("0", "5", "1");
    const auto beats = beatsOf(read(g));
    if (beats.size() != 1) {
        ADD_FAILURE() << "expected one beat";
        return {};
    }
    return beats[0];
}

TEST(GpifEffects, NoteFlagsUnderTheNamesFilesUse)
{
    struct Case
    {
        const char* what;
        std::vector<Xml> props;
        std::vector<Xml> elements;
        NoteData expected;
    };
    // Each expected note starts from the String 5, Fret 5 that oneNote produces, and then `set`
    // applies just the flags a case expects.
    auto with = [](auto set) {
        NoteData n;
        n.String = 5;
        n.Fret = 5;
        set(n);
        return n;
    };
    // Some pairs are easy to misread: AntiAccent "false" sets nothing but "Normal" marks a ghost
    // note. Accent 9 sets both staccato and accent, while 4 sets only the heavy accent. A Tie
    // property alone marks the destination even when the Tie element says false for both ends.
    // Harmonic kinds map to 1 through 6, "Feedback" is read under the property name "Harmonic",
    // and an unknown kind leaves 0.
    const std::vector<Case> cases = {
        {"dead", {property("Muted", "Enable")}, {}, with([](NoteData& n) { n.DeadNote = true; })},
        {"palm mute", {property("PalmMuted", "Enable")}, {}, with([](NoteData& n) {
             n.PalmMute = true;
         })},
        {"ghost property", {property("Ghost", "Enable")}, {}, with([](NoteData& n) {
             n.GhostNote = true;
         })},
        {"tapped", {property("Tapped", "Enable")}, {}, with([](NoteData& n) { n.Tapping = true; })},
        {"left-hand tap element", {}, {el("LeftHandTap", "x")}, with([](NoteData& n) {
             n.Tapping = true;
         })},
        {"let ring element", {}, {el("LetRing")}, with([](NoteData& n) { n.LetRing = true; })},
        {"vibrato", {}, {el("Vibrato", "Slight")}, with([](NoteData& n) { n.Vibrato = true; })},
        {"anti-accent false", {}, {el("AntiAccent", "false")}, with([](NoteData&) {})},
        {"anti-accent normal", {}, {el("AntiAccent", "Normal")}, with([](NoteData& n) {
             n.GhostNote = true;
         })},
        {"accent 9", {}, {el("Accent", "9")}, with([](NoteData& n) {
             n.Staccato = true;
             n.AccentuatedNote = true;
         })},
        {"accent 4", {}, {el("Accent", "4")}, with([](NoteData& n) {
             n.HeavyAccentuatedNote = true;
         })},
        {"tie element",
         {},
         {Xml("Tie").attr("origin", "true").attr("destination", "false")},
         with([](NoteData& n) { n.TieOrigin = true; })},
        {"tie property",
         {property("Tie", "Enable")},
         {Xml("Tie").attr("origin", "false").attr("destination", "false")},
         with([](NoteData& n) { n.TieDestination = true; })},
        {"natural harmonic",
         {property("HarmonicType", "HType", "Natural")},
         {},
         with([](NoteData& n) { n.Harmonic = 1; })},
        {"artificial harmonic",
         {property("HarmonicType", "HType", "Artificial")},
         {},
         with([](NoteData& n) { n.Harmonic = 2; })},
        {"pinch harmonic", {property("HarmonicType", "HType", "Pinch")}, {}, with([](NoteData& n) {
             n.Harmonic = 3;
         })},
        {"tap harmonic", {property("HarmonicType", "HType", "Tap")}, {}, with([](NoteData& n) {
             n.Harmonic = 4;
         })},
        {"semi harmonic", {property("HarmonicType", "HType", "Semi")}, {}, with([](NoteData& n) {
             n.Harmonic = 5;
         })},
        {"feedback harmonic",
         {property("Harmonic", "HType", "Feedback")},
         {},
         with([](NoteData& n) { n.Harmonic = 6; })},
        {"unknown harmonic",
         {property("HarmonicType", "HType", "Whistle")},
         {},
         with([](NoteData&) {})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(oneNote(c.props, c.elements), c.expected);
    }
}

TEST(GpifEffects, Slides)
{
    // A null `flags` or `name` leaves that child out, so a case can test Flags alone, the Slide
    // name alone, or both.
    auto slide = [](const char* flags, const char* name) {
        Xml p = property("Slide");
        if (flags)
            p.add(el("Flags", flags));
        if (name)
            p.add(el("Slide", name));
        return p;
    };
    struct Case
    {
        const char *flags, *name;
        std::int64_t type;
    };
    // Flags: 1 shift, 2 legato, 4 out downwards, 8 out upwards, 16 in from below, 32 in from
    // above; the first in that order wins; the pick-slide bits 64 and 128 come last.
    const Case cases[] = {{"1", nullptr, 1},
                          {"2", nullptr, 2},
                          {"4", nullptr, 5},
                          {"8", nullptr, 6},
                          {"16", nullptr, 3},
                          {"32", nullptr, 4},
                          {"12", nullptr, 5},
                          {"20", nullptr, 5},
                          {"160", nullptr, 4},
                          {"64", nullptr, 4},
                          {"128", nullptr, 6},
                          {"0", nullptr, 0},
                          {nullptr, "SlideOutUpward", 6},
                          {nullptr, "LegatoSlide", 2},
                          {"x", "ShiftSlide", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(oneNote({slide(c.flags, c.name)}).SlideType, c.type)
            << (c.flags ? c.flags : "-") << " " << (c.name ? c.name : "-");
    }
}

TEST(GpifEffects, BendsReadDecimalValues)
{
    auto value = [](const char* name, const char* v) { return property(name, "Float", v); };
    // The three values land at positions 0, 30 and 60, and decimals are cut toward zero: -50.7
    // becomes -50 and 75.5 becomes 75.
    const NoteData full = oneNote(
        {property("Bended", "Enable"), value("BendOriginValue", "0.000000"),
         value("BendMiddleValue", "100.000000"), value("BendDestinationValue", "-50.700000")});
    ASSERT_TRUE(full.Bend);
    EXPECT_EQ(full.Bend->Points, (std::vector<BendPoint>{{0, 0, 0}, {30, 100, 0}, {60, -50, 0}}));
    EXPECT_EQ(full.Bend->Type, 0);

    const NoteData endOnly =
        oneNote({property("Bended", "Enable"), value("BendDestinationValue", "75.5")});
    ASSERT_TRUE(endOnly.Bend);
    EXPECT_EQ(endOnly.Bend->Points, (std::vector<BendPoint>{{0, 0, 0}, {60, 75, 0}}));

    // A middle value alone makes no curve; the bend element is used instead.
    Xml effect("BendEffect");
    effect.add(Xml("BendPoint").attr("position", "0").attr("value", "0"));
    effect.add(Xml("BendPoint").attr("position", "12").attr("value", "50"));
    const NoteData middleOnly = oneNote(
        {property("Bended", "Enable"), value("BendMiddleValue", "100")}, {Xml("Bend").add(effect)});
    ASSERT_TRUE(middleOnly.Bend);
    EXPECT_EQ(middleOnly.Bend->Points, (std::vector<BendPoint>{{0, 0, 0}, {12, 50, 0}}));

    // Values without the Bended property give no bend at all.
    EXPECT_FALSE(oneNote({value("BendOriginValue", "50")}).Bend) << "not enabled";
}

TEST(GpifEffects, TrillFretFollowsFromTheTrillPitch)
{
    // Fret 5 on GPIF string 1 (A2 = 45) sounds 50; the file writes the trill note's pitch.
    const NoteData byTuning = oneNote({}, {el("Trill", "52")});
    ASSERT_TRUE(byTuning.Trill);
    EXPECT_EQ(byTuning.Trill->Fret, 7);
    EXPECT_EQ(byTuning.Trill->Duration, 16);

    // The note's own "Midi" pitch wins over the tuning (capo, transposition).
    const NoteData byMidi = oneNote({property("Midi", "Number", "52")}, {el("Trill", "53")});
    ASSERT_TRUE(byMidi.Trill);
    EXPECT_EQ(byMidi.Trill->Fret, 6);

    // An explicit Fret is taken as written, and Speed "Eighth" gives duration 8.
    const NoteData written =
        oneNote({}, {Xml("Trill").add(el("Fret", "9")).add(el("Speed", "Eighth"))});
    ASSERT_TRUE(written.Trill);
    EXPECT_EQ(written.Trill->Fret, 9);
    EXPECT_EQ(written.Trill->Duration, 8);
}

TEST(GpifEffects, BeatFields)
{
    struct Case
    {
        const char* what;
        std::vector<Xml> elements;
        std::vector<Xml> props;
        BeatData expected;
    };
    // Every expected beat starts at duration 960, the duration the one-bar beat comes back with.
    auto with = [](auto set) {
        BeatData b;
        b.Duration = 960;
        set(b);
        return b;
    };
    // "Fadding" is the element name as the reader looks for it. FadeIn and VolumeSwell both set
    // FadeIn, while FadeOut leaves the beat unchanged. A stroke whose text is not a number counts
    // as 1, and an empty one counts as none.
    const std::vector<Case> cases = {
        {"fade in", {el("Fadding", "FadeIn")}, {}, with([](BeatData& b) { b.FadeIn = true; })},
        {"volume swell", {el("Fadding", "VolumeSwell")}, {}, with([](BeatData& b) {
             b.FadeIn = true;
         })},
        {"fade out", {el("Fadding", "FadeOut")}, {}, with([](BeatData&) {})},
        {"brush down", {}, {property("Brush", "Direction", "Down")}, with([](BeatData& b) {
             b.StrokeDown = 1;
         })},
        {"brush up", {}, {property("Brush", "Direction", "Up")}, with([](BeatData& b) {
             b.StrokeUp = 1;
         })},
        {"slapped", {}, {property("Slapped", "Enable")}, with([](BeatData& b) { b.Slap = 1; })},
        {"popped", {}, {property("Popped", "Enable")}, with([](BeatData& b) { b.Slap = 2; })},
        {"slap element", {el("Slap", "Tapping")}, {}, with([](BeatData& b) { b.Slap = 3; })},
        {"stroke text not a number", {el("StrokeDown", "fast")}, {}, with([](BeatData& b) {
             b.StrokeDown = 1;
         })},
        {"stroke number", {el("StrokeUp", "4")}, {}, with([](BeatData& b) { b.StrokeUp = 4; })},
        {"empty stroke", {el("StrokeDown", "")}, {}, with([](BeatData&) {})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BeatData b = oneBeat(c.elements, c.props);
        // Notes are cleared so the comparison covers only beat-level fields, not the helper's
        // note.
        b.Notes.clear();
        EXPECT_EQ(b, c.expected);
    }
}

TEST(GpifEffects, WhammyCurves)
{
    Xml attrs("Whammy");
    // Offsets are percentages of a 60-unit span, cut toward zero: 35 gives 21, 60 gives 36, and 99
    // gives 59.4, stored as 59. The two middle offsets give two points sharing the middle value.
    attrs.attr("originValue", "0.000000")
        .attr("middleValue", "-50.000000")
        .attr("destinationValue", "-100.000000")
        .attr("originOffset", "0.000000")
        .attr("middleOffset1", "35.000000")
        .attr("middleOffset2", "60.000000")
        .attr("destinationOffset", "99.000000");
    const BeatData fromAttributes = oneBeat({attrs});
    ASSERT_TRUE(fromAttributes.TremoloBar);
    EXPECT_EQ(fromAttributes.TremoloBar->Points,
              (std::vector<BendPoint>{{0, 0, 0}, {21, -50, 0}, {36, -50, 0}, {59, -100, 0}}));

    auto value = [](const char* name, const char* v) { return property(name, "Float", v); };
    // The GP6 property form puts origin, middle and destination at 0, 30 and 60. Like bends, it
    // needs the enabling property.
    const BeatData gp6 = oneBeat(
        {}, {property("WhammyBar", "Enable"), value("WhammyBarOriginValue", "0"),
             value("WhammyBarMiddleValue", "-25"), value("WhammyBarDestinationValue", "-50")});
    ASSERT_TRUE(gp6.TremoloBar);
    EXPECT_EQ(gp6.TremoloBar->Points,
              (std::vector<BendPoint>{{0, 0, 0}, {30, -25, 0}, {60, -50, 0}}));
    EXPECT_FALSE(oneBeat({}, {value("WhammyBarOriginValue", "0")}).TremoloBar)
        << "values without the WhammyBar property";

    Xml wbar("WBar");
    wbar.add(Xml("Point").add(el("Position", "50")).add(el("Value", "-20")));
    // A WBar point at position 50 scales to 30 in the same way, and its value is kept.
    const BeatData points = oneBeat({Xml("Whammy").add(wbar)});
    ASSERT_TRUE(points.TremoloBar);
    EXPECT_EQ(points.TremoloBar->Points, (std::vector<BendPoint>{{30, -20, 0}}));
}

TEST(GpifEffects, TremoloOnABeatIsTremoloPicking)
{
    struct Case
    {
        const char* text;
        std::int64_t pick;
    };
    // "1/2", "1/4" and "1/8" map to picking speeds 8, 16 and 32, and an unknown fraction gives 0.
    // In every case the tremolo bar stays unset.
    const Case cases[] = {{"1/2", 8}, {"1/4", 16}, {"1/8", 32}, {"2/3", 0}};
    for (const auto& c : cases) {
        const BeatData b = oneBeat({el("Tremolo", c.text)});
        EXPECT_FALSE(b.TremoloBar) << c.text;
        ASSERT_EQ(b.Notes.size(), 1u);
        EXPECT_EQ(b.Notes[0].TremoloPick, c.pick) << c.text;
    }
}

TEST(GpifEffects, LegatoPairsTakeTheirDirectionFromTheNextNote)
{
    GpifBuilder g;
    g.track("G", "40 45 50 55 59 64");
    g.masterBar("0");
    g.masterBar("1");
    g.bar("0", "0 -1 -1 -1");
    g.bar("1", "1 -1 -1 -1");
    g.voice("0", "0 1 2 3");
    g.voice("1", "4");
    g.rhythm("0", "Quarter");
    // Each call makes a fresh property list, because the builder takes its props by value and
    // moves them.
    auto hopo = [] { return std::vector<Xml>{property("HopoOrigin", "Enable")}; };
    g.beat("0", "0", "0");   // string 6 fret 5, origin: next on string 6 is fret 7
    g.beat("1", "0", "1 2"); // string 5 fret 3 (no origin), string 6 fret 7 origin -> fret 2
    g.beat("2", "0", "3");   // string 6 fret 2, origin; next note on string 6 is in bar 2
    g.beat("3", "0", "4");   // string 5 fret 9, origin, never followed: legato kept as hammer
    g.beat("4", "0", "5");   // string 6 fret 2: same fret
    g.note("0", "5", "0", hopo());
    g.note("1", "3", "1");
    g.note("2", "7", "0", hopo());
    g.note("3", "2", "0", hopo());
    g.note("4", "9", "1", hopo());
    g.note("5", "2", "0", {property("HopoDestination", "Enable")});
    const auto beats = beatsOf(read(g));
    ASSERT_EQ(beats.size(), 5u);
    // Expected pairs: a rise to a higher fret is a hammer-on and a fall is a pull-off (7 to 2
    // gives a pull-off). An origin with the same fret next, or no next note, keeps the hammer-on.
    // A note marked only as destination gets neither flag.
    auto flags = [](const NoteData& n) { return std::make_pair(n.HammerOn, n.PullOff); };
    EXPECT_EQ(flags(beats[0].Notes[0]), std::make_pair(true, false));
    EXPECT_EQ(flags(beats[1].Notes[0]), std::make_pair(false, false));
    EXPECT_EQ(flags(beats[1].Notes[1]), std::make_pair(false, true));
    EXPECT_EQ(flags(beats[2].Notes[0]), std::make_pair(true, false));
    EXPECT_EQ(flags(beats[3].Notes[0]), std::make_pair(true, false));
    EXPECT_EQ(flags(beats[4].Notes[0]), std::make_pair(false, false));
    // The older property names still mark the note itself.
    EXPECT_TRUE(oneNote({property("HFret", "Enable")}).HammerOn);
    EXPECT_TRUE(oneNote({property("PFret", "Enable")}).PullOff);
}

TEST(GpifEffects, GraceBeatsFoldIntoTheNextNoteOnTheirString)
{
    GpifBuilder g;
    g.track("G", "40 45 50 55 59 64");
    g.masterBar("0", "2/4");
    g.masterBar("1", "2/4");
    g.bar("0", "0 -1 -1 -1");
    g.bar("1", "1 -1 -1 -1");
    g.voice("0", "0 1 2 3");
    g.voice("1", "4");
    g.rhythm("0", "Quarter");
    g.rhythm("1", "16th");
    // Beat 0 uses rhythm 1 (16th). Its two grace notes sit on strings 6 and 4, but the next beat
    // strikes strings 6 and 1, so only the string-6 note finds a target.
    g.beat("0", "1", "0 1").add(el("GraceNotes", "OnBeat")).add(el("Dynamic", "PP"));
    g.beat("1", "0", "2 3");
    // A grace note with no note on its string in the next beat is lost.
    g.beat("2", "1", "4").add(el("GraceNotes", "BeforeBeat"));
    // The last grace beat of a bar ornaments the first beat of the next bar.
    g.beat("3", "1", "5").add(el("GraceNotes", "BeforeBeat")).add(el("Dynamic", "F"));
    g.beat("4", "0", "6");
    g.note("0", "2", "0"); // grace on string 6
    g.note("1", "4", "2"); // grace on string 4
    g.note("2", "3", "0");
    g.note("3", "0", "5");
    g.note("4", "1", "3");
    g.note("5", "7", "5");
    g.note("6", "8", "5");
    const Song s = read(g);
    ASSERT_EQ(s.Tracks.size(), 1u);
    const auto& m = s.Tracks[0].Measures;
    ASSERT_EQ(m.size(), 2u);
    // Grace beats take no time of their own, so the one beat that remains keeps its full quarter
    // duration of 960.
    ASSERT_EQ(m[0].Beats.size(), 1u) << "grace beats take no place of their own";
    ASSERT_EQ(m[1].Beats.size(), 1u);
    EXPECT_EQ(m[0].Beats[0].Duration, 960);
    const auto& first = m[0].Beats[0].Notes;
    ASSERT_EQ(first.size(), 2u);
    ASSERT_TRUE(first[0].GraceNote);
    // The records {2, 2, 16, true} and {7, 6, 16, false} come from grace beats that differ in
    // fret, Dynamic (PP against F) and GraceNotes placement (OnBeat against BeforeBeat), and share
    // the 16th rhythm.
    EXPECT_EQ(*first[0].GraceNote, (GraceNoteData{2, 2, 16, true}));
    EXPECT_FALSE(first[1].GraceNote) << "its string had no grace note";
    ASSERT_EQ(m[1].Beats[0].Notes.size(), 1u);
    ASSERT_TRUE(m[1].Beats[0].Notes[0].GraceNote);
    EXPECT_EQ(*m[1].Beats[0].Notes[0].GraceNote, (GraceNoteData{7, 6, 16, false}));
}

TEST(GpifEffects, NotesWrittenByPitchArePlacedOnTheTuning)
{
    GpifBuilder g;
    g.track("Voice"); // no tuning: standard guitar
    Xml& drums = g.track("Drums");
    drums.add(Xml("GeneralMidi").attr("table", "Percussion"));
    g.masterBar("0 1");
    g.bar("0", "0 -1 -1 -1");
    g.bar("1", "1 -1 -1 -1");
    g.voice("0", "0 1");
    g.voice("1", "2");
    g.rhythm("0", "Quarter");
    auto pitch = [](const char* step, const char* octave) {
        return std::vector<Xml>{property("Tone", "Step", step),
                                property("Octave", "Number", octave)};
    };
    // E4 twice, A2 on a beat whose string 5 is taken, and a note below the lowest string.
    g.beat("0", "0", "0 1 2 3 4");
    // The pitch is 12 × octave + step, so step 4, octave 5 gives 64. That is string 1, fret 0. The
    // second E4 finds string 1 taken and lands on string 2 at 64 - 59 = 5.
    g.note("0", "", "", pitch("4", "5"));
    g.note("1", "", "", pitch("4", "5"));
    g.note("2", "0", "1"); // fretted: string 5 fret 0
    // Step 9, octave 3 gives 45, and step 0, octave 2 gives 24.
    g.note("3", "", "", pitch("9", "3"));
    g.note("4", "", "", pitch("0", "2"));
    g.beat("1", "0", "5");
    g.note("5", "", "", pitch("x", "5")); // no usable pitch: dropped
    // Drums: a "Midi" number, the kit table (hi-hat open), an element outside the kit.
    g.beat("2", "0", "6 7 8");
    g.note("6", "", "", {property("Midi", "Number", "69"), property("Element", "Element", "3")});
    g.note("7", "", "",
           {property("Element", "Element", "10"), property("Variation", "Variation", "2")});
    g.note("8", "", "", {property("Element", "Element", "40")});
    const Song s = read(g);
    ASSERT_EQ(s.Tracks.size(), 2u);
    const auto& voice = s.Tracks[0].Measures[0].Beats;
    ASSERT_EQ(voice.size(), 2u);
    auto place = [](const NoteData& n) { return std::make_pair(n.String, n.Fret); };
    ASSERT_EQ(voice[0].Notes.size(), 5u);
    EXPECT_EQ(place(voice[0].Notes[0]), std::make_pair(std::int64_t{1}, std::int64_t{0}));
    EXPECT_EQ(place(voice[0].Notes[1]), std::make_pair(std::int64_t{2}, std::int64_t{5}));
    EXPECT_EQ(place(voice[0].Notes[2]), std::make_pair(std::int64_t{5}, std::int64_t{0}));
    // A2 (45) would be fret 0 on string 5, which is taken: fret 5 on string 6.
    EXPECT_EQ(place(voice[0].Notes[3]), std::make_pair(std::int64_t{6}, std::int64_t{5}));
    // C1 (24) reaches no string; the closest free one takes it with a negative fret.
    EXPECT_EQ(place(voice[0].Notes[4]), std::make_pair(std::int64_t{4}, std::int64_t{-26}));
    EXPECT_TRUE(voice[1].Notes.empty());

    const Track& kit = s.Tracks[1];
    // A track using the Percussion table comes back with six zero tunings, so a drum note's fret
    // equals its pitch.
    EXPECT_EQ(kit.TuningMIDI, std::vector<std::int64_t>(6, 0));
    const auto& hits = kit.Measures[0].Beats;
    ASSERT_EQ(hits.size(), 1u);
    // Element 40 gives no note, so only two of the three hits remain.
    ASSERT_EQ(hits[0].Notes.size(), 2u);
    // The Midi number 69 wins over Element 3. The kit entry (Element 10, Variation 2) becomes 46
    // on the next free string.
    EXPECT_EQ(place(hits[0].Notes[0]), std::make_pair(std::int64_t{1}, std::int64_t{69}));
    EXPECT_EQ(place(hits[0].Notes[1]), std::make_pair(std::int64_t{2}, std::int64_t{46}));
}

} // namespace
} // namespace corvanta::song
