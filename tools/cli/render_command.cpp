// corvanta-cli render: draws one track's staff offscreen into a PNG file.
#include "cli/command.h"

#include "song/gp_file.h"
#include "song/score_file.h"
#include "song/song_limits.h"
#include "view/staff_image.h"
#include "view/tab_staff_renderer.h"

#include <QGuiApplication>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvanta::cli {
namespace {

// The largest image written: QImage's own side limit and 256 MiB of 32-bit pixels.
constexpr int kMaxImageSide = 32767;
// 64 Mi pixels at four bytes each is 256 MiB; both limits are checked against the staff's computed
// size before any image is made.
constexpr double kMaxImagePixels = 64.0 * 1024 * 1024;

struct RenderOptions
{
    std::string file;
    std::string out;
    // Track and measure numbers are counted from 1, as on the command line.
    int track = 1;
    int width = 800;
    int from = 1; // first measure shown, counting from 1
    int to = 0;   // last measure shown; 0 for the end of the track
    bool dark = false;
    bool rhythm = true;
    bool drums = false;
};

// Accepts only a whole decimal number of at least 1: "0", "-3", "12px" and values beyond int all
// give nullopt.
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
        } else if (a == "--no-rhythm") {
            opt.rhythm = false;
        } else if (a == "--drums") {
            opt.drums = true;
        } else if (a == "--track" || a == "--width" || a == "--out" || a == "--from" ||
                   a == "--to") {
            // These five options take the next argument as their value; all but --out must be
            // positive whole numbers.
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
            if (a == "--from")
                opt.from = *n;
            else if (a == "--to")
                opt.to = *n;
            else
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

// Text rendering needs a GUI application; without a display, draw offscreen.
std::unique_ptr<QGuiApplication> ensureGuiApp()
{
    // When an application already exists, none is created and null is returned, so the caller owns
    // only an application made here.
    if (QGuiApplication::instance() != nullptr)
        return nullptr;
    // An explicit QT_QPA_PLATFORM is kept; only an unset or empty one is replaced by the offscreen
    // platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because QGuiApplication keeps references to argc and argv for as long as it lives.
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
    const auto data = song::readScoreFile(opt.file, song::kMaxScoreFileBytes);
    // A content error is not reported here: it becomes a failed parse result below and is printed
    // like any parse error, while other read failures stop now with their own text.
    if (!data && !song::isContentError(data.error())) {
        std::fprintf(stderr, "render: cannot read %s: %s\n", opt.file.c_str(),
                     data.error().text().c_str());
        return 1;
    }
    auto parsed = data ? song::parseGPFile(*data) : core::Result<song::Song>(data.error());
    if (!parsed) {
        std::fprintf(stderr, "render: %s: %s\n", opt.file.c_str(), parsed.error().text().c_str());
        return 1;
    }
    const song::Song& s = parsed.value();
    // opt.track is at least 1, so only the upper bound needs a check; track 3 of a two-track song
    // stops here.
    if (opt.track > static_cast<int>(s.Tracks.size())) {
        std::fprintf(stderr, "render: track %d out of range: the song has %zu track(s)\n",
                     opt.track, s.Tracks.size());
        return 1;
    }
    const song::Track& track = s.Tracks[static_cast<std::size_t>(opt.track - 1)];

    if (track.Tuning.size() > song::kMaxTrackStrings) {
        std::fprintf(stderr, "render: track %d has %zu strings, more than the %zu that are drawn\n",
                     opt.track, track.Tuning.size(), song::kMaxTrackStrings);
        return 1;
    }

    // Held to the end of the function so the application outlives rendering and saving.
    const auto app = ensureGuiApp();
    view::TabStaffFields fields;
    const std::size_t count = track.Measures.size();
    // Clamps the measure range to the track: with 10 measures, --from 3 --to 5 gives first 2, last
    // 5 and a span of three measures; --from 12, or --to below --from, gives an empty span.
    const std::size_t first = std::min(static_cast<std::size_t>(opt.from - 1), count);
    const std::size_t last = opt.to > 0 ? std::min(static_cast<std::size_t>(opt.to), count) : count;
    fields.Measures = std::span<const song::MeasureData>(track.Measures)
                          .subspan(first, last > first ? last - first : 0);
    // The offset lets the staff number measures as in the whole track rather than from the slice.
    fields.MeasureOffset = static_cast<int>(first);
    fields.Tuning = track.Tuning;
    fields.DarkMode = opt.dark;
    // --drums can switch drum drawing on for any track but cannot switch it off for a percussion
    // track.
    fields.Percussion = track.Instrument.Percussion || opt.drums;
    fields.ShowRhythm = opt.rhythm;
    // Size the image before allocating it: a long track at a large width would ask for more
    // memory than any picture of a staff needs.
    {
        view::TabStaffRenderer sizing(fields);
        // The check uses the larger of the requested width and the staff's minimum width, and the
        // height that width needs.
        const double w = std::max<double>(opt.width, std::ceil(sizing.MinSize().width));
        const double h = std::ceil(sizing.heightFor(w));
        // For example 30000 x 3000 stays under each side limit but is 90 million pixels, over the
        // 64 Mi total, so it is refused.
        if (w > kMaxImageSide || h > kMaxImageSide || w * h > kMaxImagePixels) {
            std::fprintf(stderr,
                         "render: the staff would be %.0f x %.0f pixels, more than one image may "
                         "hold (%d pixels a side, %.0f in all)\n",
                         w, h, kMaxImageSide, kMaxImagePixels);
            return 1;
        }
    }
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
    // The measure count reported is the whole track's, not the number drawn.
    std::printf("%s: track %d \"%s\", %zu measures, %dx%d\n", opt.out.c_str(), opt.track,
                track.Name.c_str(), track.Measures.size(), image.width(), image.height());
    return 0;
}

const bool registered = registerCommand(
    {"render", "render FILE [--track N] [--width W] [--dark] --out staff.png", runRender});

} // namespace
} // namespace corvanta::cli
