// Laying out a whole real score: every track of the largest file of the shared corpus, as the
// single-page view does when a file is opened or the page width changes.
#include "song/gp_file.h"
#include "view/staff_builder.h"
#include "view/tab_staff_renderer.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace corvanta;

// Page width given to every layout in this file.
constexpr double kWidth = 1000;

// Counts beats over all tracks and measures. It is the measure for choosing the largest song.
std::size_t beatsOf(const song::Song& s)
{
    std::size_t n = 0;
    for (const auto& t : s.Tracks) {
        for (const auto& m : t.Measures)
            n += m.Beats.size();
    }
    return n;
}

// The corpus file with the most beats over all its tracks, read once.
const std::optional<song::Song>& largestSong()
{
    // Computed once and shared by both benchmarks. The search walks the whole corpus recursively
    // and skips .jsonl and .md files. Every other regular file is given to parseGPFile, and files
    // that fail to parse are ignored. Strict > keeps the first file found among ties. A missing
    // folder, or one where no file parses, yields nullopt, and the benchmarks then skip.
    static const std::optional<song::Song> song = []() -> std::optional<song::Song> {
        const fs::path dir = fs::path(CORVANTA_SHARED_DIR) / "corpus";
        if (!fs::is_directory(dir))
            return std::nullopt;
        std::optional<song::Song> best;
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            const auto ext = e.path().extension().string();
            if (!e.is_regular_file() || ext == ".jsonl" || ext == ".md")
                continue;
            std::ifstream in(e.path(), std::ios::binary);
            const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                                  std::istreambuf_iterator<char>());
            auto parsed = song::parseGPFile(bytes);
            if (parsed.ok() && (!best || beatsOf(*parsed) > beatsOf(*best)))
                best = std::move(*parsed);
        }
        return best;
    }();
    return song;
}

// One field set per track, holding copies of its measures, tuning and percussion flag.
std::vector<view::TabStaffFields> fieldsOf(const song::Song& s)
{
    std::vector<view::TabStaffFields> out;
    for (const auto& t : s.Tracks) {
        view::TabStaffFields f;
        f.Measures = t.Measures;
        f.Tuning = t.Tuning;
        f.Percussion = t.Instrument.Percussion;
        out.push_back(std::move(f));
    }
    return out;
}

// Places only: where every measure, beat and line goes.
void BM_LargestFilePlaces(benchmark::State& state)
{
    const auto& s = largestSong();
    if (!s) {
        state.SkipWithError("shared corpus not found");
        return;
    }
    // Fields are built outside the timed loop, so only the StaffLayout construction is timed.
    const auto fields = fieldsOf(*s);
    for (auto _ : state) {
        for (const auto& f : fields) {
            view::StaffLayout l(f.Measures, view::linesOf(f), kWidth, view::optionsOf(f));
            // Reading totalHeight keeps each layout from being discarded.
            benchmark::DoNotOptimize(l.totalHeight());
        }
    }
    state.counters["tracks"] = static_cast<double>(fields.size());
    state.counters["beats"] = static_cast<double>(beatsOf(*s));
}
BENCHMARK(BM_LargestFilePlaces)->Unit(benchmark::kMillisecond);

// Places and every drawing object of every track.
void BM_LargestFileLayout(benchmark::State& state)
{
    const auto& s = largestSong();
    if (!s) {
        state.SkipWithError("shared corpus not found");
        return;
    }
    const auto fields = fieldsOf(*s);
    // Renderers are built once. The loop then times only Layout on each of them.
    std::vector<std::unique_ptr<view::TabStaffRenderer>> renderers;
    for (const auto& f : fields)
        renderers.push_back(std::make_unique<view::TabStaffRenderer>(f));
    std::size_t objects = 0;
    for (auto _ : state) {
        // Reset on each pass, so the reported count is that of the last pass.
        objects = 0;
        for (auto& r : renderers) {
            r->Layout(kWidth);
            objects += r->ObjectCount();
        }
    }
    state.counters["objects"] = static_cast<double>(objects);
    std::size_t measures = 0;
    for (const auto& t : s->Tracks)
        measures += t.Measures.size();
    state.counters["measures"] = static_cast<double>(measures);
}
BENCHMARK(BM_LargestFileLayout)->Unit(benchmark::kMillisecond);

} // namespace
