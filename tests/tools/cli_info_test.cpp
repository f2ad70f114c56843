/*
 * Runs the built command-line tool (its path comes from CORVANTA_CLI) as a child process and
 * checks what it prints for song files the tests build in memory. Each test gets a temporary
 * directory, writes bytes into it with file(), then calls run() or runCommand(). Those read stdout
 * through a popen pipe, read stderr from a redirect file, and keep the exit status. The tests
 * cover several commands: info's text summary, its one-JSON-document-per-line output, its parse
 * errors and their statuses, and the WAV file that export-audio writes.
 */
#include "cli/song_json.h"
#include "song/gp_file.h"
#include "song/gp_writer.h"
#include "song/gpif_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace corvanta::cli {
namespace {

namespace fs = std::filesystem;
using song::gp::GpVersion;
using song::testing::GpWriter;
using song::testing::SongBlock;

// Result of one tool run: status is the exit code, or -1 when the child could not be started or
// did not exit normally.
struct CliRun
{
    int status = -1;
    std::string out;
    std::string err;
};

class CliInfo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id in the name keeps test processes that run at the same time out of each
        // other's directories; SetUp must run before file() or runCommand() use dir_.
        dir_ = fs::temp_directory_path() / ("corvanta-cli-info-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Writes bytes in binary mode to dir_/name. The temporary ofstream is flushed and closed at
    // the end of the statement, before the path is returned, so the child process sees the whole
    // file.
    std::string file(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        const auto path = dir_ / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    CliRun run(const std::string& args) { return runCommand("info", args); }

    // Standard output comes back through the pipe. Standard error goes to a file in dir_, which is
    // read only after pclose has waited for the child, so it holds everything the tool wrote.
    CliRun runCommand(const std::string& command, const std::string& args)
    {
        const auto errPath = dir_ / "stderr.txt";
        const std::string cmd =
            std::string(CORVANTA_CLI) + " " + command + " " + args + " 2>" + errPath.string();
        CliRun r;
        std::FILE* p = ::popen(cmd.c_str(), "r");
        if (!p) {
            ADD_FAILURE() << "cannot start " << cmd;
            return r;
        }
        char buf[4096];
        std::size_t n;
        // Reads in 4096-byte chunks until fread returns 0 at the end of the child's output.
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            r.out.append(buf, n);
        const int raw = ::pclose(p);
        // A child killed by a signal is mapped to -1, so a crash can never match an expected 0, 1
        // or 2.
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::ifstream err(errPath);
        std::stringstream ss;
        ss << err.rdbuf();
        r.err = ss.str();
        return r;
    }

    // A GP5 song with two tracks: Lead (six strings) and Bass (four strings, MIDI tuning 43 38 33
    // 28). Each track has one measure: Lead's first voice has a note beat and a rest, and Bass has
    // a single note beat.
    static std::vector<std::uint8_t> twoTrackSong()
    {
        GpWriter w(GpVersion::GP5);
        w.songBlock(SongBlock()
                        .title("Tab Test")
                        .artist("Band")
                        .tempo(100)
                        .tracks(2)
                        .channel(0, 29, 13, 8)
                        .channel(9, 0, 12, 6));
        w.u8(0x40).u8(2).u8(0).headerEnd();
        w.track("Lead", 6).track("Bass", 4, {43, 38, 33, 28}, 10);
        w.measureStart().voice(2).noteBeat(1, 3).restBeat().secondVoice();
        w.measureStart().voice(1).noteBeat(4, 0).secondVoice();
        return w.bytes();
    }

    fs::path dir_;
};

TEST_F(CliInfo, PrintsAReadableSummary)
{
    const auto path = file("song.gp5", twoTrackSong());
    const CliRun r = run(path);
    EXPECT_EQ(r.status, 0) << r.err;
    // The printed volume and pan are eight times the channel bytes: 13 gives 104, 8 gives 64, 12
    // gives 96 and 6 gives 48. Channel 9 is reported as a drum kit rather than a program and bank.
    // Tunings are listed from string 1 down, so 43 38 33 28 reads G2 D2 A1 E1.
    EXPECT_EQ(r.out, "File: " + path + "\n" +
                         "Title: Tab Test\n"
                         "Artist: Band\n"
                         "Album: \n"
                         "Tempo: 100\n"
                         "Time signature: 4/4\n"
                         "Key signature: D major\n"
                         "Tracks: 2\n"
                         "  1. Lead [E4 B3 G3 D3 A2 E2] 1 measures, 2 beats, 1 notes\n"
                         "     sound: program 29, bank 0, volume 104, pan 64\n"
                         "  2. Bass [G2 D2 A1 E1] 1 measures, 1 beats, 1 notes\n"
                         "     sound: drum kit, volume 96, pan 48\n"
                         "Tempo map: 100 at 1:0\n"
                         "Play order: 1\n");
    EXPECT_EQ(r.err, "");
}

// What the player will do with a score's marks: the tempo map, the measures in played order, and
// a note for each mark it cannot follow.
TEST_F(CliInfo, ShowsTheTempoMapAndThePlayOrder)
{
    GpWriter w(GpVersion::GP5);
    // The direction table: Segno (index 2) on measure 1, Fine (4) on measure 3, D.S. al Fine (12)
    // on measure 5. After the jump the repeat is played once, with its second ending.
    std::vector<std::int16_t> directions(19, -1);
    directions[2] = 1;
    directions[4] = 3;
    directions[12] = 5;
    w.songBlock(SongBlock().title("Marks").tempo(90).measures(5).directions(directions));
    w.u8(0x04).headerEnd();        // |: measure 1
    w.u8(0x18).u8(2).headerEnd(1); // measure 2 :| played twice, first ending
    w.u8(0x10).headerEnd(2);       // measure 3, second ending
    w.plainHeader().plainHeader();
    w.guitarTrack();
    // The tempo beat is the second beat of measure 1, so the tempo change lands at tick 960, after
    // one quarter note.
    w.measureStart().voice(2).noteBeat(1, 1).tempoBeat(1, 1, 45).secondVoice();
    for (int i = 2; i <= 5; ++i)
        w.measureStart().voice(1).noteBeat(1, i).secondVoice();
    const auto path = file("marks.gp5", w.bytes());

    const CliRun text = run(path);
    ASSERT_EQ(text.status, 0) << text.err;
    // Compares only from "Tempo map:" on, so the header lines above it do not matter here.
    const auto tail = text.out.substr(text.out.find("Tempo map:"));
    EXPECT_EQ(tail, "Tempo map: 90 at 1:0, 45 at 1:960\n"
                    "Play order: 1-2 1 3-5 1 3\n");

    const CliRun json = run(path + " --json");
    ASSERT_EQ(json.status, 0) << json.err;
    // Parsed as ordered_json so that dump() keeps the key order the tool wrote.
    const auto doc = nlohmann::ordered_json::parse(json.out);
    EXPECT_EQ(doc["road_map"].dump(),
              R"({"measures":[1,2,1,3,4,5,1,3],"passes":[1,1,2,2,1,1,2,2],"notes":[]})");
    EXPECT_EQ(doc["tempo_map"].dump(),
              R"([{"measure":1,"tick":0,"tempo":90},{"measure":1,"tick":960,"tempo":45}])");
    // Directions are stored on each track's measures; index 4 is measure 5, which carries D.S. al
    // Fine.
    EXPECT_EQ(doc["Tracks"][0]["Measures"][4]["Directions"].dump(),
              R"([{"Kind":"DaSegnoAlFine","Text":"D.S. al Fine"}])");
}

TEST_F(CliInfo, JsonIsOneDocumentPerFileAndLine)
{
    const auto first = twoTrackSong();
    // A GP3 file holding only its version text, which parses as a song with no measures.
    const auto second = GpWriter(GpVersion::GP3).versionText().bytes();
    // --json sits between the two file names; the flag applies to both files wherever it stands.
    const CliRun r = run(file("a.gp5", first) + " --json " + file("b.gp3", second));
    ASSERT_EQ(r.status, 0) << r.err;

    std::istringstream lines(r.out);
    std::vector<std::string> docs;
    for (std::string line; std::getline(lines, line);)
        docs.push_back(line);
    ASSERT_EQ(docs.size(), 2u);
    // The song model first, then what the player makes of it.
    auto model = songToJson(*song::parseGPFile(first));
    model["road_map"] = {{"measures", {1}}, {"passes", {1}}, {"notes", nlohmann::json::array()}};
    model["tempo_map"] = {{{"measure", 1}, {"tick", 0}, {"tempo", 100}}};
    EXPECT_EQ(docs[0], model.dump());
    auto empty = songToJson(*song::parseGPFile(second));
    empty["road_map"] = {{"measures", nlohmann::json::array()},
                         {"passes", nlohmann::json::array()},
                         {"notes", nlohmann::json::array()}};
    // With no tempo in the file, the tempo map holds a single entry of 120 at measure 1, tick 0.
    empty["tempo_map"] = {{{"measure", 1}, {"tick", 0}, {"tempo", 120}}};
    EXPECT_EQ(docs[1], empty.dump());
    EXPECT_EQ(nlohmann::json::parse(docs[0])["Tracks"][1]["TuningMIDI"],
              nlohmann::json::parse("[43, 38, 33, 28]"));
}

TEST_F(CliInfo, ParseFailureExitsWithStatusOneAndTheReason)
{
    const auto good = file("good.gp5", twoTrackSong());
    // 64 bytes of 'x' match no supported format.
    const auto bad = file("bad.gpx", std::vector<std::uint8_t>(64, 'x'));
    // The bad file comes first: the tool still goes on to the good one, yet ends with status 1.
    const CliRun r = run(bad + " " + good + " --json");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, bad + ": failed to parse GP file: unsupported GP format (only GP3, GP4, GP5 "
                           "supported)\n")
        << "with several files, the message names its file";
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << "the good file is still shown";

    // A missing file also gives status 1, and the message names the file.
    const CliRun missing = run((dir_ / "absent.gp5").string());
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("absent.gp5"), std::string::npos);
}

TEST_F(CliInfo, OneFileErrorsNeedNoName)
{
    // With a single file, the message carries no file-name prefix.
    const CliRun r = run(file("bad.gp", std::vector<std::uint8_t>(64, 'x')));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "failed to parse GP file: unsupported GP format (only GP3, GP4, GP5 supported)\n");
}

// Titles are printed as text: control characters must not reach the terminal, and bytes that
// are not UTF-8 must not stop the JSON dump.
TEST_F(CliInfo, HostileTextsStayHarmless)
{
    GpWriter w(GpVersion::GP5);
    // The title holds ESC and BEL, and the artist ends in U+009B encoded as UTF-8. The
    // expectations below show these control characters dropped while "[2J" and the é are kept.
    w.songBlock(SongBlock().title("Evil\x1b[2J\x07Title").artist("caf\xC3\xA9 \xC2\x9B"));
    w.plainHeader().guitarTrack().measureStart().voice(1).noteBeat(1, 3).secondVoice();
    const auto path = file("evil.gp5", w.bytes());
    const CliRun text = run(path);
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("Title: Evil[2JTitle\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Artist: caf\xC3\xA9 \n"), std::string::npos) << text.out;

    // The same check through the GPIF path: a zip holding score.gpif whose title has an invalid
    // 0xFF byte, which comes out as U+FFFD.
    testing::GpifBuilder g = testing::GpifBuilder::oneBar();
    g.score().add(testing::el("Title", "Bad \xFF"));
    const CliRun json =
        run(file("bad-utf8.gp", testing::zipArchive({{"score.gpif", g.document()}})) + " --json");
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(nlohmann::json::parse(json.out)["Title"], "Bad \xEF\xBF\xBD");
}

// Every hostile shape ends with status 0 or 1: never a signal, whatever the input.
TEST_F(CliInfo, HostileFilesEndWithAStatusNotASignal)
{
    // 300000 references to beat 0, which itself references note 0 eight times, so a small file
    // describes millions of notes; the tool must refuse it as too large instead of expanding it.
    testing::GpifBuilder fan = testing::GpifBuilder::oneBar();
    std::string beats;
    for (int i = 0; i < 300000; ++i)
        beats += "0 ";
    fan.voice("0", beats);
    fan.beat("0", "0", "0 0 0 0 0 0 0 0");
    fan.note("0", "3", "5");
    const auto fanOut = testing::zipArchive({{"Content/score.gpif", fan.document()}});
    // Constructed with 400 MiB (400 << 20 = 419,430,400); the case below expects the "score too
    // large" refusal.
    testing::BcfzWriter bomb(400u << 20);
    bomb.literal("BCFS");

    GpWriter cutWriter(GpVersion::GP5);
    // The header promises three measures and a track, but no measure data follows: the tool warns
    // and still exits 0.
    cutWriter.songBlock(SongBlock().measures(3));
    cutWriter.plainHeader().plainHeader().plainHeader().guitarTrack();
    const std::vector<std::uint8_t> cut = cutWriter.bytes();

    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int status;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"empty", {}, 1, "failed to parse GP file: file too small to be a valid GP file\n"},
        {"fan-out", fanOut, 1, "failed to parse GP file: score too large: more than"},
        {"BCFZ bomb", bomb.bytes(), 1, "failed to parse GP file: score too large: the score"},
        {"ZIP cut short", std::vector<std::uint8_t>(fanOut.begin(), fanOut.begin() + 100), 1,
         "failed to parse GP file: the file is damaged or cut short: "},
        {"GP5 cut short", cut, 0, "warning: the file ends early: measures 1… are missing\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = run(file("hostile.gp", c.bytes) + " --json");
        EXPECT_EQ(r.status, c.status) << r.err;
        // rfind(prefix, 0) == 0 checks only that stderr starts with the expected text, so variable
        // tails such as sizes may differ.
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
    }
    // /dev/zero never ends; the tool must stop reading and report an unsupported format instead of
    // looping.
    const CliRun device = run("/dev/zero");
    EXPECT_EQ(device.status, 1);
    EXPECT_EQ(device.err,
              "failed to parse GP file: unsupported GP format (only GP3, GP4, GP5 supported)\n");
}

TEST_F(CliInfo, WithoutFilesPrintsUsage)
{
    // Flags without any file give status 2 and the usage line.
    const CliRun r = run("--json");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("usage: corvanta-cli info FILE... [--json]"), std::string::npos);
}

// export-audio renders the whole song to a 16-bit stereo WAV at 44.1 kHz: at 60 BPM the
// two-beat song lasts at least its two seconds (plus the last note's tail), and a tempo
// override shortens it.
TEST_F(CliInfo, ExportAudioWritesTheSongAsWav)
{
    GpWriter w(GpVersion::GP5);
    // 60 BPM, so each quarter-note beat lasts one second.
    w.songBlock(SongBlock().tempo(60).channel(0, 33, 12, 8));
    w.plainHeader();
    w.track("Bass", 4, {43, 38, 33, 28});
    w.measureStart().voice(2).noteBeat(1, 3).noteBeat(2, 5).secondVoice();
    const auto path = file("two.gp5", w.bytes());
    struct Case
    {
        std::string extra;
        double minSeconds;
        double maxSeconds;
    };
    // Two beats last 2 s at 60 BPM, plus up to 1 s of tail. --tempo 120 halves that to 1 s, with
    // the same margin.
    for (const Case& c : {Case{"", 2.0, 3.0}, Case{"--tempo 120", 1.0, 2.0}}) {
        SCOPED_TRACE(c.extra);
        const auto out = (dir_ / "two.wav").string();
        fs::remove(out);
        const CliRun r = runCommand("export-audio", path + " --out " + out + " " + c.extra);
        ASSERT_EQ(r.status, 0) << r.err;
        std::ifstream in(out, std::ios::binary);
        const std::vector<std::uint8_t> wav((std::istreambuf_iterator<char>(in)),
                                            std::istreambuf_iterator<char>());
        // 44 bytes is the canonical WAV header, so anything longer holds samples.
        ASSERT_GT(wav.size(), 44u) << r.out << r.err;
        EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
        EXPECT_EQ(wav[22], 2);                    // stereo
        // Little-endian 16-bit read of bytes 24 and 25; 44100 fits in those two bytes.
        EXPECT_EQ(wav[24] | wav[25] << 8, 44100); // frames per second
        // Four bytes per frame (two channels of two bytes each); for example, 352800 data bytes
        // give exactly 2.0 s.
        const double seconds = static_cast<double>(wav.size() - 44) / 4.0 / 44100.0;
        EXPECT_GE(seconds, c.minSeconds);
        EXPECT_LE(seconds, c.maxSeconds);
        // Not silent.
        bool loud = false;
        // Any sample with a magnitude over 1000 counts as audible sound.
        for (std::size_t i = 44; i + 1 < wav.size() && !loud; i += 2)
            loud = std::abs(static_cast<std::int16_t>(wav[i] | wav[i + 1] << 8)) > 1000;
        EXPECT_TRUE(loud);
    }
}

TEST_F(CliInfo, ExportAudioRefusesBadArguments)
{
    // In order: no file, a missing file, a non-numeric tempo, a zero tempo and an unknown flag.
    // Each must fail with a message.
    const std::string cases[] = {"", "missing.gp5", "x.gp5 --tempo fast", "x.gp5 --tempo 0",
                                 "x.gp5 --bogus"};
    for (const auto& args : cases) {
        SCOPED_TRACE(args);
        const CliRun r = runCommand("export-audio", args);
        EXPECT_NE(r.status, 0);
        EXPECT_FALSE(r.err.empty());
    }
}

} // namespace
} // namespace corvanta::cli
