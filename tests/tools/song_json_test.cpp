/*
 * Checks the JSON form of the song model made by songToJson, writeSongJson and dumpJson. richSong
 * fills almost every field with a distinct value, so each key can be found and its position
 * checked. A second, default-constructed note shows how absent records come out. The tests compare
 * key names and order at each level, exact dumps of the nested records, that the streamed output
 * matches the tree dump, and that invalid UTF-8 is replaced instead of throwing.
 */
#include "cli/song_json.h"

#include <gtest/gtest.h>

#include <sstream>

namespace corvanta::cli {
namespace {

// items() on ordered_json yields keys in insertion order, so the result is the order songToJson
// wrote them.
std::vector<std::string> keysOf(const nlohmann::ordered_json& j)
{
    std::vector<std::string> keys;
    for (const auto& [k, v] : j.items())
        keys.push_back(k);
    return keys;
}

song::Song richSong()
{
    song::NoteData n;
    n.String = 2;
    n.Fret = 7;
    n.SlideType = 3;
    n.HammerOn = n.PullOff = n.Vibrato = n.PalmMute = n.LetRing = n.Staccato = true;
    n.Bend = song::BendEnvelope{1, 50, {{0, 0, 0}, {60, 50, 1}}};
    n.Harmonic = 2;
    n.Trill = song::TrillData{9, 16};
    n.TremoloPick = 32;
    n.GraceNote = song::GraceNoteData{5, 6, 3, true};
    n.Tapping = n.DeadNote = n.GhostNote = n.TieOrigin = n.TieDestination = true;
    n.AccentuatedNote = n.HeavyAccentuatedNote = true;
    song::BeatData b;
    b.Notes = {n, song::NoteData{}};
    b.Duration = 480;
    b.TremoloBar = song::BendEnvelope{6, -100, {}};
    b.StrokeDown = 3;
    b.StrokeUp = 1;
    b.FadeIn = true;
    b.Slap = 2;
    b.PickStroke = 1;
    b.Chord = "G7/B";
    // Positional aggregate, matched by the expected keys: Number 1, Numerator 3, Denominator 8,
    // Chord "Am", Direction "Intro", RepeatOpen true, RepeatClose 2, RepeatAlternative 5, Beats,
    // Directions, Key.
    song::MeasureData m{
        1,
        3,
        8,
        "Am",
        "Intro",
        true,
        2,
        5,
        {b},
        {{song::DirectionKind::Segno, "%"}, {song::DirectionKind::DaSegnoAlCoda, "D.S. al Coda"}},
        "A minor"};
    // Positional: Name, Tuning, TuningMIDI, Measures, then the instrument (Program 30, Bank 0,
    // Percussion false, Volume 90, Pan 40). In the JSON, Instrument comes second, right after
    // Name.
    song::Track t{"Lead", {"E4"}, {64}, {m}, {30, 0, false, 90, 40}};
    // Positional: Title, Subtitle, Artist, Album, Tempo 99, TempoText, TimeSignature,
    // KeySignature, Tracks, then one tempo change at measure 0, tick 480, tempo 72.5.
    return song::Song{"T", "S", "A", "B", 99, "Fast", "3/8", "A minor", {t}, {{0, 480, 72.5}}, ""};
}

// The streamed dump is the same text, and bytes that are not UTF-8 (which a caller might hand
// in without the reader's repair) are replaced rather than thrown on.
TEST(SongJson, StreamedDumpMatchesAndNeverThrows)
{
    song::Song s = richSong();
    // A second track makes the stream write the separators between array elements.
    s.Tracks.push_back(s.Tracks.front());
    std::ostringstream out;
    writeSongJson(s, out);
    EXPECT_EQ(out.str(), songToJson(s).dump());

    s.Title = "Bad \xFF";
    // A lone UTF-8 lead byte with nothing after it becomes a single U+FFFD.
    s.Tracks[1].Name = "\xC3";
    std::ostringstream bad;
    ASSERT_NO_THROW(writeSongJson(s, bad));
    const auto parsed = nlohmann::json::parse(bad.str());
    EXPECT_EQ(parsed["Title"], "Bad \xEF\xBF\xBD");
    EXPECT_EQ(parsed["Tracks"][1]["Name"], "\xEF\xBF\xBD");
    // dumpJson on the tree yields the same bytes as the stream, replacements included.
    EXPECT_EQ(bad.str(), dumpJson(songToJson(s)));
}

TEST(SongJson, EveryFieldUnderItsModelNameInModelOrder)
{
    const auto j = songToJson(richSong());
    EXPECT_EQ(keysOf(j), (std::vector<std::string>{"Title", "Subtitle", "Artist", "Album", "Tempo",
                                                   "TempoText", "TimeSignature", "KeySignature",
                                                   "Tracks", "TempoChanges"}));
    // Key order here differs from the struct order used to build the track: Instrument follows
    // Name.
    const auto& track = j["Tracks"][0];
    EXPECT_EQ(keysOf(track),
              (std::vector<std::string>{"Name", "Instrument", "Tuning", "TuningMIDI", "Measures"}));
    EXPECT_EQ(track["Instrument"].dump(),
              R"({"Program":30,"Bank":0,"Percussion":false,"Volume":90,"Pan":40})");
    const auto& measure = track["Measures"][0];
    EXPECT_EQ(keysOf(measure),
              (std::vector<std::string>{"Number", "Numerator", "Denominator", "Chord", "Direction",
                                        "RepeatOpen", "RepeatClose", "RepeatAlternative", "Beats",
                                        "Directions", "Key"}));
    EXPECT_EQ(measure["Key"], "A minor");
    const auto& beat = measure["Beats"][0];
    EXPECT_EQ(keysOf(beat),
              (std::vector<std::string>{"Notes", "Duration", "TremoloBar", "StrokeDown", "StrokeUp",
                                        "FadeIn", "Slap", "PickStroke", "Chord"}));
    const auto& note = beat["Notes"][0];
    EXPECT_EQ(keysOf(note), (std::vector<std::string>{"String",
                                                      "Fret",
                                                      "SlideType",
                                                      "HammerOn",
                                                      "PullOff",
                                                      "Bend",
                                                      "Vibrato",
                                                      "Harmonic",
                                                      "PalmMute",
                                                      "LetRing",
                                                      "Staccato",
                                                      "Trill",
                                                      "TremoloPick",
                                                      "GraceNote",
                                                      "Tapping",
                                                      "DeadNote",
                                                      "GhostNote",
                                                      "TieOrigin",
                                                      "TieDestination",
                                                      "AccentuatedNote",
                                                      "HeavyAccentuatedNote",
                                                      "Drum"}));

    EXPECT_EQ(note["Bend"].dump(),
              R"({"Type":1,"Value":50,"Points":[{"Position":0,"Value":0,"Vibrato":0},)"
              R"({"Position":60,"Value":50,"Vibrato":1}]})");
    EXPECT_EQ(note["Trill"].dump(), R"({"Fret":9,"Duration":16})");
    EXPECT_EQ(note["GraceNote"].dump(), R"({"Fret":5,"Dynamic":6,"Duration":3,"OnBeat":true})");
    EXPECT_EQ(beat["TremoloBar"].dump(), R"({"Type":6,"Value":-100,"Points":[]})");
    EXPECT_EQ(beat["Chord"], "G7/B");
    EXPECT_EQ(measure["RepeatAlternative"], 5);
    EXPECT_EQ(j["TempoText"], "Fast");
    EXPECT_EQ(measure["Directions"].dump(),
              R"([{"Kind":"Segno","Text":"%"},{"Kind":"DaSegnoAlCoda","Text":"D.S. al Coda"}])");
    // The tempo keeps its fraction, so 72.5 is not rounded.
    EXPECT_EQ(j["TempoChanges"].dump(), R"([{"Measure":0,"Tick":480,"Tempo":72.5}])");

    // Absent records are null, not missing.
    const auto& plain = beat["Notes"][1];
    EXPECT_TRUE(plain["Bend"].is_null());
    EXPECT_TRUE(plain["Trill"].is_null());
    EXPECT_TRUE(plain["GraceNote"].is_null());
    EXPECT_EQ(plain["HammerOn"], false);
}

} // namespace
} // namespace corvanta::cli
