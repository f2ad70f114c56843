// corvanta-cli render: draws one track's staff offscreen into a PNG file.
#include "cli/command.h"

#include "song/gp_file.h"
#include "view/staff_image.h"

#include <QGuiApplication>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvanta::cli {
namespace {

struct RenderOptions
{
    std::string file;
    std::string out;
    int track = 1;
    int width = 800;
    bool dark = false;
};

std::optional<int> positiveInt(const std::string& s)
{
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v < 1)
        return std::nullopt;
    return v;
}

// Fills `opt` from the arguments; returns an error text, empty when they are fine.
std::string parseArgs(const std::vector<std::string>& args, RenderOptions& opt)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--dark") {
            opt.dark = true;
        } else if (a == "--track" || a == "--width" || a == "--out") {
            if (!hasValue)
                return a + " needs a value";
            const std::string& v = args[++i];
            if (a == "--out") {
                opt.out = v;
                continue;
            }
            const auto n = positiveInt(v);
            if (!n)
                return a + " needs a positive whole number, not \"" + v + "\"";
            (a == "--track" ? opt.track : opt.width) = *n;
        } else if (!a.empty() && a[0] == '-') {
            return "unknown option " + a;
        } else if (opt.file.empty()) {
            opt.file = a;
        } else {
            return "more than one score file given";
        }
    }
    if (opt.file.empty())
        return "no score file given";
    if (opt.out.empty())
        return "no output file given (--out staff.png)";
    return {};
}

std::optional<std::vector<std::uint8_t>> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return data;
}

// Text rendering needs a GUI application; without a display, draw offscreen.
std::unique_ptr<QGuiApplication> ensureGuiApp()
{
    if (QGuiApplication::instance() != nullptr)
        return nullptr;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "corvanta-cli";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

int runRender(const std::vector<std::string>& args)
{
    RenderOptions opt;
    if (const std::string err = parseArgs(args, opt); !err.empty()) {
        std::fprintf(stderr, "render: %s\n", err.c_str());
        return 2;
    }
    const auto data = readFile(opt.file);
    if (!data) {
        std::fprintf(stderr, "render: cannot read %s\n", opt.file.c_str());
        return 1;
    }
    auto parsed = song::parseGPFile(*data);
    if (!parsed) {
        std::fprintf(stderr, "render: %s: %s\n", opt.file.c_str(), parsed.error().text().c_str());
        return 1;
    }
    const song::Song& s = parsed.value();
    if (opt.track > static_cast<int>(s.Tracks.size())) {
        std::fprintf(stderr, "render: track %d out of range: the song has %zu track(s)\n",
                     opt.track, s.Tracks.size());
        return 1;
    }
    const song::Track& track = s.Tracks[static_cast<std::size_t>(opt.track - 1)];

    const auto app = ensureGuiApp();
    view::TabStaffFields fields;
    fields.Measures = track.Measures;
    fields.Tuning = track.Tuning;
    fields.DarkMode = opt.dark;
    const QImage image = view::renderStaffImage(fields, opt.width);
    if (image.isNull()) {
        // A very long track at a large width can exceed what one image may hold.
        std::fprintf(stderr, "render: the staff is too large for one image\n");
        return 1;
    }
    if (!image.save(QString::fromStdString(opt.out), "PNG")) {
        std::fprintf(stderr, "render: cannot write %s\n", opt.out.c_str());
        return 1;
    }
    std::printf("%s: track %d \"%s\", %zu measures, %dx%d\n", opt.out.c_str(), opt.track,
                track.Name.c_str(), track.Measures.size(), image.width(), image.height());
    return 0;
}

const bool registered = registerCommand(
    {"render", "render FILE [--track N] [--width W] [--dark] --out staff.png", runRender});

} // namespace
} // namespace corvanta::cli
