// Runs `corvanta-cli render` on real score files.
#include "song/gp_file.h"
#include "song/score_file.h"
#include "song/song_limits.h"
#include "view/staff_layout.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

#ifdef CORVANTA_CLI

namespace {

using namespace corvanta;
namespace fs = std::filesystem;

// Exit code of the command, or -1 when it did not exit normally, and everything it wrote to
// standard error.
struct Outcome
{
    int status = -1;
    std::string err;
};

std::string slurp(const fs::path& p)
{
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs the built command-line tool named by CORVANTA_CLI through the shell, with Qt's offscreen
// platform so that no display is needed. Standard output is dropped and standard error goes to a
// file for each test. Without CORVANTA_CLI the whole file compiles to nothing.
Outcome render(const std::string& args)
{
    // Named after the test: ctest runs the tests of this file side by side.
    const fs::path errFile =
        fs::path(::testing::TempDir()) /
        (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".err");
    const std::string cmd = std::string("QT_QPA_PLATFORM=offscreen ") + CORVANTA_CLI + " render " +
                            args + " >/dev/null 2>" + errFile.string();
    const int raw = std::system(cmd.c_str());
    // std::system returns a wait status; WIFEXITED and WEXITSTATUS extract the exit code from it.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(errFile)};
}

fs::path corpusFile(const char* name)
{
    return fs::path(CORVANTA_SHARED_DIR) / "corpus" / name;
}

class RenderCommand : public ::testing::Test
{
protected:
    // Without this probe file, every test of the fixture is reported as skipped rather than
    // failed.
    void SetUp() override
    {
        if (!fs::exists(corpusFile("gp5/pgp__Repeat.gp5")))
            GTEST_SKIP() << "shared corpus not found at " << CORVANTA_SHARED_DIR << "/corpus";
    }
    fs::path out_ =
        fs::path(::testing::TempDir()) /
        (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".png");
};

// Height of a track's staff (or of measures from..to, counting from 1) at a width, as the
// staff lays it out.
int staffHeight(const char* file, int width, std::size_t from = 1, std::size_t to = 0)
{
    // Both results are dereferenced without a check, so the file has to read and parse.
    const auto bytes = song::readScoreFile(corpusFile(file).string(), song::kMaxScoreFileBytes);
    const auto parsed = song::parseGPFile(*bytes);
    const auto& measures = parsed->Tracks[0].Measures;
    // A to of 0 means through the last measure, and from counts from 1: from 2 and to 3 give
    // subspan(1, 2), which is measures 2 and 3.
    const std::size_t end = to == 0 ? measures.size() : to;
    const std::span<const song::MeasureData> shown =
        std::span<const song::MeasureData>(measures).subspan(from - 1, end - (from - 1));
    const view::StaffLayout l(shown, view::stringLines(parsed->Tracks[0].Tuning), width);
    // Rounded up, the same way the expected PNG height is.
    return static_cast<int>(std::ceil(l.totalHeight()));
}

TEST_F(RenderCommand, DrawsTheTrackIntoAPng)
{
    struct Case
    {
        std::string options;
        QSize size;
        QColor corner;
    };
    const char* file = "gp5/pgp__Repeat.gp5";
    // Each case gives the expected PNG size and bottom-left pixel: white with the light palette,
    // (50, 50, 54) with --dark. A --width of 120 still yields an image 400 wide.
    const std::vector<Case> cases = {
        {"", {800, staffHeight(file, 800)}, Qt::white},
        {"--dark --width 1000 --track 1", {1000, staffHeight(file, 1000)}, QColor(50, 50, 54)},
        {"--width 120", {400, staffHeight(file, 400)}, Qt::white},
        {"--from 2 --to 3", {800, staffHeight(file, 800, 2, 3)}, Qt::white},
    };
    for (const auto& c : cases) {
        // Removing the previous PNG keeps a stale file from satisfying a run that wrote nothing.
        fs::remove(out_);
        const Outcome r =
            render(corpusFile(file).string() + " " + c.options + " --out " + out_.string());
        ASSERT_EQ(r.status, 0) << c.options << ": " << r.err;
        const QImage img(QString::fromStdString(out_.string()));
        EXPECT_EQ(img.size(), c.size) << c.options;
        EXPECT_EQ(img.pixelColor(0, img.height() - 1), c.corner) << c.options;
    }
}

TEST_F(RenderCommand, RejectsBadRequests)
{
    const std::string repeat = corpusFile("gp5/pgp__Repeat.gp5").string();
    struct Case
    {
        std::string args;
        int status;
        std::string err;
    };
    // Malformed command lines exit with 2, and requests that parse but cannot be carried out exit
    // with 1. The width case checks only the start of its message.
    const std::vector<Case> cases = {
        {repeat, 2, "render: no output file given (--out staff.png)\n"},
        {"--out " + out_.string(), 2, "render: no score file given\n"},
        {repeat + " --track 0 --out x.png", 2,
         "render: --track needs a positive whole number, not \"0\"\n"},
        {repeat + " --width 12px --out x.png", 2,
         "render: --width needs a positive whole number, not \"12px\"\n"},
        {repeat + " --sepia --out x.png", 2, "render: unknown option --sepia\n"},
        {repeat + " --track 2 --out " + out_.string(), 1,
         "render: track 2 out of range: the song has 1 track(s)\n"},
        // Too wide for one image: refused before anything is allocated.
        {repeat + " --width 40000 --out " + out_.string(), 1,
         "render: the staff would be 40000 x "},
        {"/nonexistent/score.gp5 --out " + out_.string(), 1,
         "render: cannot read /nonexistent/score.gp5: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        const Outcome r = render(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        // A substring match, so a message may carry more text after the expected part.
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << ": " << r.err;
    }
}

} // namespace

#endif
