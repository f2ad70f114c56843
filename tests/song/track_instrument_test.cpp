#include "corpus_expectations.h"
#include "gpif_fixture.h"
#include "song/gp_file.h"
#include "song/gp_writer.h"

#include <gtest/gtest.h>

#include <set>

namespace corvanta::song {
namespace {

using ::corvanta::testing::el;
using ::corvanta::testing::GpifBuilder;
using ::corvanta::testing::property;
using ::corvanta::testing::Xml;

std::vector<NoteData> notesOf(const Track& t)
{
    std::vector<NoteData> out;
    for (const auto& m : t.Measures)
        for (const auto& b : m.Beats)
            out.insert(out.end(), b.Notes.begin(), b.Notes.end());
    return out;
}

Xml sound(const std::string& path, const std::string& name, const std::string& program,
          const std::string& msb)
{
    Xml s("Sound");
    s.add(el("Name", name)).add(el("Path", path)).add(el("Role", "User"));
    s.add(Xml("MIDI").add(el("LSB", "0")).add(el("MSB", msb)).add(el("Program", program)));
    return s;
}

Xml channelStrip(const std::string& pan, const std::string& volume)
{
    return Xml("RSE").add(Xml("ChannelStrip")
                              .add(el("Parameters", "0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0 0.5 " +
                                                        pan + " " + volume + " 0.5 0.5 0.5")));
}

Xml articulation(const std::string& output)
{
    return Xml("Articulation").add(el("OutputMidiNumber", output));
}

// A kit of two pieces, three articulations each way: snare (38, side stick 37) and hi-hat
// (closed 42, half 46 although it is entered as 92).
Xml drumKit()
{
    Xml elements("Elements");
    elements.add(
        Xml("Element").add(Xml("Articulations").add(articulation("38")).add(articulation("37"))));
    elements.add(
        Xml("Element").add(Xml("Articulations").add(articulation("42")).add(articulation("46"))));
    return Xml("InstrumentSet").add(el("Type", "drumKit")).add(std::move(elements));
}

TEST(TrackInstrument, Gp7TrackTakesTheSelectedSoundAndItsMixerStrip)
{
    GpifBuilder g;
    Xml& bass = g.track("Bass", "28 33 38 43");
    // The automation selects the second sound: its program and bank are the track's.
    bass.add(Xml("Sounds")
                 .add(sound("Stringed/Guitars/Clean", "Clean", "27", "0"))
                 .add(sound("Stringed/Basses/Finger", "Finger", "33", "8")));
    bass.add(Xml("Automations")
                 .add(Xml("Automation")
                          .add(el("Type", "Sound"))
                          .add(el("Bar", "0"))
                          .add(el("Value", "Stringed/Basses/Finger;Finger;User"))));
    bass.add(channelStrip("0.25", "0.795"));
    Xml& plain = g.track("Plain");
    plain.add(Xml("Sounds").add(sound("Stringed/Guitars/Steel", "Steel", "25", "0")));
    g.masterBar("0 1");
    g.bar("0", "-1 -1 -1 -1");
    g.bar("1", "-1 -1 -1 -1");
    const Song s = ::corvanta::testing::readGpif(g);
    ASSERT_EQ(s.Tracks.size(), 2u);
    EXPECT_EQ(s.Tracks[0].Instrument, (TrackInstrument{33, 8, false, 101, 32}));
    // No automation: the first sound; no mixer strip: the middle and the default volume.
    EXPECT_EQ(s.Tracks[1].Instrument, (TrackInstrument{25, 0, false, 100, 64}));
}

TEST(TrackInstrument, Gp6TrackTakesItsGeneralMidiSettings)
{
    GpifBuilder g;
    Xml& organ = g.track("Organ");
    organ.add(Xml("GeneralMidi")
                  .attr("table", "Instrument")
                  .add(el("Program", "16"))
                  .add(el("PrimaryChannel", "3")));
    organ.add(channelStrip("1", "0"));
    // Channel 10 (9 counted from 0) is the drum kit even without the percussion table.
    g.track("Kit").add(Xml("GeneralMidi")
                           .attr("table", "Instrument")
                           .add(el("Program", "0"))
                           .add(el("PrimaryChannel", "9")));
    g.masterBar("0 1");
    g.bar("0", "-1 -1 -1 -1");
    g.bar("1", "-1 -1 -1 -1");
    const Song s = ::corvanta::testing::readGpif(g);
    ASSERT_EQ(s.Tracks.size(), 2u);
    EXPECT_EQ(s.Tracks[0].Instrument, (TrackInstrument{16, 0, false, 0, 127}));
    EXPECT_TRUE(s.Tracks[1].Instrument.Percussion);
}

// A drum note sounds the output of the articulation it names, whatever its fret and string say;
// a string the reader cannot use no longer loses the hit on a drum kit, but still does elsewhere.
TEST(TrackInstrument, DrumNotesTakeTheirDrumFromTheKitsArticulations)
{
    GpifBuilder g;
    Xml& kit = g.track("Drums", "0 0 0 0 0 0");
    kit.add(drumKit());
    g.track("Guitar");
    g.masterBar("0 1");
    g.bar("0", "0 -1 -1 -1");
    g.bar("1", "1 -1 -1 -1");
    g.voice("0", "0");
    g.voice("1", "1");
    g.rhythm("0", "Quarter");
    g.beat("0", "0", "0 1 2 3 4");
    // Half-open hi-hat entered as 92: fret and "Midi" say 92, the kit says 46.
    g.note("0", "92", "5", {property("Midi", "Number", "92")})
        .add(el("InstrumentArticulation", "3"));
    // Side stick written on a fractional string.
    g.note("1", "37", "-0.5").add(el("InstrumentArticulation", "1"));
    // Articulation outside the kit: the note's own "Midi" number.
    g.note("2", "49", "4", {property("Midi", "Number", "49")})
        .add(el("InstrumentArticulation", "40"));
    // Neither kit nor "Midi": the fret on the kit's zero-tuned strings.
    g.note("3", "36", "3");
    // Unreadable string and no drum anywhere: dropped.
    g.note("4", "x", "0.5").add(el("InstrumentArticulation", "17"));
    g.beat("1", "0", "5 6");
    g.note("5", "3", "0.5").add(el("InstrumentArticulation", "0"));
    g.note("6", "3", "5").add(el("InstrumentArticulation", "0"));
    const Song s = ::corvanta::testing::readGpif(g);
    ASSERT_EQ(s.Tracks.size(), 2u);
    ASSERT_TRUE(s.Tracks[0].Instrument.Percussion);
    const auto drums = notesOf(s.Tracks[0]);
    ASSERT_EQ(drums.size(), 4u);
    const std::vector<std::int64_t> want = {46, 37, 49, 36};
    for (std::size_t i = 0; i < drums.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(drums[i].Drum, want[i]);
        EXPECT_GE(drums[i].String, 1);
    }
    // The fractional-string hit sits on a free string of the kit with its drum as the fret.
    EXPECT_EQ(drums[1].Fret, 37);
    // On a guitar the fractional string still drops the note, and no note is a drum.
    const auto guitar = notesOf(s.Tracks[1]);
    ASSERT_EQ(guitar.size(), 1u);
    EXPECT_EQ(guitar[0].Drum, -1);
    EXPECT_EQ(guitar[0].String, 1);
}

// GP3 to GP5: the channel table entry a track names gives program, volume and balance (stored in
// steps of 8); the drum flag or channel 10 makes a drum kit whose frets are drum numbers.
TEST(TrackInstrument, BinaryTracksReadTheirChannelEntry)
{
    using testing::GpWriter;
    using testing::SongBlock;
    for (auto version : {gp::GpVersion::GP3, gp::GpVersion::GP4, gp::GpVersion::GP5}) {
        for (bool layout510 : {false, true}) {
            SCOPED_TRACE(static_cast<int>(version) * 2 + layout510);
            GpWriter w(version, layout510);
            w.songBlock(SongBlock()
                            .tracks(3)
                            .channel(0, 200, 20, 0)  // out of range: held to 127
                            .channel(2, 33, 12, 4)   // bass: volume 96, pan 32
                            .channel(9, 0, 16, 16)); // drums: 127 (128 held), 127
            w.plainHeader();
            w.track("Lead", 6, {64, 59, 55, 50, 45, 40}, 1, 0, 5)
                .track("Bass", 4, {43, 38, 33, 28}, 3)
                .track("Kit", 6, {0, 0, 0, 0, 0, 0}, 10);
            w.measureStart().voice(1).noteBeat(1, 3).secondVoice();
            w.measureStart().voice(1).noteBeat(4, 0).secondVoice();
            w.measureStart().voice(1).noteBeat(2, 42).secondVoice();
            const Song song = testing::parseOk(w.bytes());
            ASSERT_EQ(song.Tracks.size(), 3u);
            const std::int64_t bank = version == gp::GpVersion::GP5 ? 5 : 0;
            EXPECT_EQ(song.Tracks[0].Instrument, (TrackInstrument{127, bank, false, 127, 0}));
            EXPECT_EQ(song.Tracks[1].Instrument, (TrackInstrument{33, 0, false, 96, 32}));
            EXPECT_EQ(song.Tracks[2].Instrument, (TrackInstrument{0, 0, true, 127, 127}));
            const auto lead = notesOf(song.Tracks[0]);
            const auto kit = notesOf(song.Tracks[2]);
            ASSERT_EQ(lead.size(), 1u);
            ASSERT_EQ(kit.size(), 1u);
            EXPECT_EQ(lead[0].Drum, -1);
            EXPECT_EQ(kit[0].Drum, 42);
        }
    }
}

// Real files: the instrument of the guitars, the bass and the drum kit, and every drum note
// with a General MIDI drum.
struct CorpusTrack
{
    const char* file;
    std::size_t track;
    TrackInstrument instrument;
};

TEST(TrackInstrument, RealFilesGiveEachTrackItsSound)
{
    if (!corvanta::testing::corpusAvailable())
        GTEST_SKIP() << "shared corpus not found at " << corvanta::testing::corpusDir();
    const CorpusTrack cases[] = {
        {"gp3/sl__gamma_ray-heading_for_tomorrow.gp3", 0, {29, 0, false, 120, 64}},
        {"gp3/sl__gamma_ray-heading_for_tomorrow.gp3", 2, {33, 0, false, 112, 64}},
        {"gp3/sl__gamma_ray-heading_for_tomorrow.gp3", 3, {0, 0, true, 127, 64}},
        {"gp3/sl__gamma_ray-heading_for_tomorrow.gp3", 4, {29, 0, false, 112, 88}},
        {"gp4/sl__keysig.gp4", 0, {27, 0, false, 120, 64}},
        {"gp5/pgp__Demo_v5.gp5", 3, {34, 0, false, 88, 64}},
        {"gp5/pgp__Demo_v5.gp5", 4, {0, 0, true, 104, 64}},
        {"gp5/at__audio__full-song.gp5", 6, {34, 0, false, 127, 64}},
        {"gp5/at__audio__full-song.gp5", 10, {0, 0, true, 127, 64}},
        {"gpx/at__conversion__full-song.gpx", 6, {34, 0, false, 84, 64}},
        {"gpx/at__conversion__full-song.gpx", 10, {0, 0, true, 84, 64}},
        {"gpx/at__guitarpro6__serenade.gpx", 2, {32, 0, false, 96, 64}},
        {"gp/mns__Far_Beyond_The_Sun.gp", 0, {30, 0, false, 56, 77}},
        {"gp/mns__Far_Beyond_The_Sun.gp", 4, {33, 0, false, 55, 64}},
        {"gp/mns__Far_Beyond_The_Sun.gp", 5, {0, 0, true, 53, 57}},
        {"gp/at__conversion__full-song.gp", 10, {0, 0, true, 55, 64}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " track " + std::to_string(c.track + 1));
        const auto bytes = corvanta::testing::readCorpusFile(c.file);
        ASSERT_FALSE(bytes.empty());
        const auto song = parseGPFile(bytes);
        ASSERT_TRUE(song.ok()) << song.error().text();
        ASSERT_LT(c.track, song->Tracks.size());
        const Track& t = song->Tracks[c.track];
        EXPECT_EQ(t.Instrument, c.instrument);
        const auto notes = notesOf(t);
        ASSERT_FALSE(notes.empty());
        std::set<std::int64_t> drums;
        for (const auto& n : notes) {
            if (c.instrument.Percussion) {
                // General MIDI's drum kit runs from 27 to 87; 92 and up are only entry numbers.
                EXPECT_GE(n.Drum, 27);
                EXPECT_LE(n.Drum, 87);
                drums.insert(n.Drum);
            } else {
                EXPECT_EQ(n.Drum, -1);
            }
        }
        if (c.instrument.Percussion) {
            // A kick and a snare at least.
            EXPECT_TRUE(drums.count(35) + drums.count(36) > 0);
            EXPECT_TRUE(drums.count(38) + drums.count(40) > 0);
        }
    }
}

} // namespace
} // namespace corvanta::song
