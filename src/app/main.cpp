/*
 * Starts the program. With --validate-plugin it checks one plugin folder and exits with 0 or 1
 * without opening a window. Otherwise it prepares audio, builds the viewer, turns SIGTERM and
 * SIGINT into a window close, and runs the event loop.
 */
#include "app/tab_viewer.h"
#include "audio/sdl_output.h"
#include "plugin/lua_plugin.h"

#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A socket pair: the signal handler writes to end 0 and the UI thread watches end 1.
int gSignalFds[2] = {-1, -1};

void onTerminate(int)
{
    const char c = 1;
    // The handler does only this one-byte write; the close itself waits for the event loop.
    [[maybe_unused]] auto n = ::write(gSignalFds[0], &c, 1);
}

// SIGTERM and SIGINT close the window through the normal close sequence, so that playback
// stops and plugins shut down as when the user closes the window.
void routeTerminationSignals(corvanta::app::TabViewer& tv)
{
    // If the pair cannot be made, the signals keep their default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalFds) != 0)
        return;
    auto* notifier = new QSocketNotifier(gSignalFds[1], QSocketNotifier::Read, tv.window());
    QObject::connect(notifier, &QSocketNotifier::activated, tv.window(), [&tv] {
        char c;
        // The byte is read so that the notifier does not fire again for it.
        [[maybe_unused]] auto n = ::read(gSignalFds[1], &c, 1);
        tv.window()->close();
    });
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onTerminate;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

int validatePlugin(const char* dir)
{
    const corvanta::core::Status status = corvanta::plugin::ValidatePlugin(dir);
    if (!status) {
        std::fprintf(stderr, "validation failed: %s\n", status.error().text().c_str());
        return 1;
    }
    std::printf("Plugin OK\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--validate-plugin") == 0) {
        if (argc < 3) {
            std::fprintf(stderr, "usage: corvanta --validate-plugin <plugin-dir>\n");
            return 1;
        }
        return validatePlugin(argv[2]);
    }
    corvanta::audio::SdlOutput::PrepareEnvironment();
    auto tv = corvanta::app::NewTabViewer(argc, argv);
    routeTerminationSignals(*tv);
    return tv->Run();
}
