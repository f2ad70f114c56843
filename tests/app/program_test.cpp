// Runs the real program binary.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Result of one child run. status stays -1 unless WIFEXITED holds, so a child ended by SIGTERM
// itself, rather than by a clean exit, fails any test that expects 0.
struct Outcome
{
    int status = -1; // exit status, or -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Appends only the n bytes each read returns and stops on 0 (every write end closed) or on -1, so
// a read error just ends the text.
std::string slurp(int fd)
{
    std::string s;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        s.append(buf, static_cast<std::size_t>(n));
    return s;
}

// Starts the program with `args`; when `terminateAfterMs` is set, sends SIGTERM after that long.
Outcome runProgram(std::vector<std::string> args, int terminateAfterMs = -1)
{
    // Index 0 of each pipe is the read end the parent keeps. Index 1 is the write end the child
    // puts on fd 1 or fd 2.
    int outPipe[2], errPipe[2];
    EXPECT_EQ(::pipe(outPipe), 0);
    EXPECT_EQ(::pipe(errPipe), 0);
    // The child's XDG_CONFIG_HOME points under this folder. The plugin test writes its plugin
    // below the same path so the child finds it.
    const std::string home = ::testing::TempDir() + "/corvanta-home";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        // execv takes a null-terminated array of mutable char pointers. These point into bin and
        // the args copy, and both live until execv replaces the process.
        std::vector<char*> argv;
        std::string bin = CORVANTA_BINARY;
        argv.push_back(bin.data());
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(bin.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // The wait happens before any reading, so the child's early output sits in the pipe buffers.
    // SIGTERM then ends the windowed program.
    if (terminateAfterMs >= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(terminateAfterMs));
        ::kill(pid, SIGTERM);
    }
    Outcome o;
    // Each slurp returns only once every write end is closed, which is why the parent closed its
    // own write ends above. stdout is read to the end before stderr.
    o.out = slurp(outPipe[0]);
    o.err = slurp(errPipe[0]);
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    // Only a normal exit fills status. Death by a signal leaves it at -1.
    if (WIFEXITED(wstatus))
        o.status = WEXITSTATUS(wstatus);
    return o;
}

} // namespace

// With no folder after the flag, the program prints usage to stderr, nothing to stdout, and exits
// with 1.
TEST(Program, ValidatePluginWithoutFolderPrintsUsage)
{
    const Outcome o = runProgram({"--validate-plugin"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "usage: corvanta --validate-plugin <plugin-dir>\n");
    EXPECT_EQ(o.out, "");
}

TEST(Program, ValidatePluginOnAMissingFolderFails)
{
    // The extra argument after the folder does not turn this into a usage error. The folder is
    // checked and fails.
    const Outcome o = runProgram({"--validate-plugin", "/nonexistent/plugin", "extra"});
    EXPECT_EQ(o.status, 1);
    // rfind(prefix, 0) == 0 holds only when err starts with the prefix. The streamed err shows the
    // full text on failure.
    EXPECT_EQ(o.err.rfind("validation failed: ", 0), 0u) << o.err;
    EXPECT_EQ(o.out.find("Plugin OK"), std::string::npos);
}

TEST(Program, WindowedProgramStartsHeadlessAndClosesCleanly)
{
    // Unknown arguments start the windowed program as if there were none.
    const Outcome o = runProgram({"--some-other-flag"}, 1500);
    // After 1500 ms the offscreen window gets SIGTERM. Status 0 means it exited normally on that
    // signal instead of dying from it.
    EXPECT_EQ(o.status, 0) << o.err;
}

namespace {

// Writes a plugin folder (manifest and main.lua) under `dir`.
void writePlugin(const std::string& dir, const std::string& manifest, const std::string& script)
{
    // Each ofstream is a temporary that flushes and closes at the end of its statement, so both
    // files are complete before the program reads them.
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/plugin.toml") << manifest;
    std::ofstream(dir + "/main.lua") << script;
}

} // namespace

TEST(Program, ValidatePluginPrintsTheReport)
{
    struct Case
    {
        const char* name;
        const char* script;
        int status;
        std::string outTail;
        std::string err;
    };
    const std::string hooks =
        "plugin.on_init = function() end\nplugin.on_shutdown = function() end\n";
    // The two cases differ only in step 3. A missing on_init prints FAIL on stdout, puts the
    // reason on stderr, exits 1 and omits the final "Plugin OK" line.
    const std::vector<Case> cases = {
        {"valid", hooks.c_str(), 0,
         "  [3/3] Checking plugin.on_init and plugin.on_shutdown ... OK\nPlugin OK\n", ""},
        {"no on_init", "plugin.on_shutdown = function() end", 1,
         "  [3/3] Checking plugin.on_init and plugin.on_shutdown ... FAIL\n",
         "validation failed: plugin.on_init is not defined\n"},
    };
    for (const Case& c : cases) {
        // Each case gets its own folder under TempDir, so the second case never reads the first
        // case's main.lua.
        const std::string dir = ::testing::TempDir() + "/validate-" + c.name;
        writePlugin(dir, "name = \"Hello\"\nversion = \"1\"\n", c.script);
        const Outcome o = runProgram({"--validate-plugin", dir});
        EXPECT_EQ(o.status, c.status) << c.name;
        // Steps 1 and 2 report the same for both cases. The folder path appears verbatim and the
        // manifest fields are echoed quoted.
        const std::string head = "Validating plugin at: " + dir +
                                 "\n\n  [1/3] Checking plugin.toml ... OK  (name=\"Hello\" "
                                 "version=\"1\")\n  [2/3] Loading main.lua ... OK\n";
        EXPECT_EQ(o.out, head + c.outTail) << c.name;
        EXPECT_EQ(o.err, c.err) << c.name;
    }
}

TEST(Program, PluginsStartWithTheWindowAndShutDownWhenItCloses)
{
    // This must equal the home runProgram puts in XDG_CONFIG_HOME, so the plugin lands in
    // config/corvanta/plugins where the child looks.
    const std::string home = ::testing::TempDir() + "/corvanta-home";
    writePlugin(home + "/config/corvanta/plugins/hello", "name = \"Hello\"\nversion = \"1\"\n",
                "plugin.on_init = function() print('init ran') end\n"
                "plugin.on_shutdown = function() print('shutdown ran') end\n");
    // Toolkit options among the arguments are ignored like any other.
    const Outcome o = runProgram({"-platform", "nonexistent"}, 2500);
    // The plugin is removed before the checks, so a failed expectation does not leave it behind
    // for the other windowed test, which uses the same home.
    std::filesystem::remove_all(home + "/config/corvanta/plugins/hello");
    EXPECT_EQ(o.status, 0) << o.err;
    // Both hooks print to stdout. Finding the two lines adjacent shows that init ran and that
    // shutdown followed with no output between them.
    EXPECT_NE(o.out.find("init ran\nshutdown ran\n"), std::string::npos) << o.out;
    EXPECT_NE(o.err.find(" plugin: loaded \"Hello\" v1\n"), std::string::npos) << o.err;
}
