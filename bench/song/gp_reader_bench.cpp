// Parse speed of the GP3/GP4/GP5 reader over the real files of the shared corpus, per version
// and for all of them together. Bytes/s is the figure to watch.

#include "song/gp_file.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Files = std::vector<std::vector<std::uint8_t>>;

Files loadFolder(const std::string& folder)
{
    Files files;
    const fs::path dir = fs::path(CORVANTA_SHARED_DIR) / "corpus" / folder;
    if (!fs::is_directory(dir))
        return files;
    std::vector<fs::path> paths;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file())
            paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());
    for (const auto& p : paths) {
        std::ifstream in(p, std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

// Parses every file once per iteration. With `timeFree` the songs are destroyed inside the timed
// region, as when the program replaces one song by the next; otherwise they are kept until the
// iteration's clock has stopped, which leaves the reading alone.
void parseAll(benchmark::State& state, const Files& files, bool timeFree)
{
    if (files.empty()) {
        state.SkipWithError("shared corpus not found; nothing to parse");
        return;
    }
    std::int64_t bytes = 0;
    for (const auto& f : files)
        bytes += static_cast<std::int64_t>(f.size());
    std::vector<corvanta::core::Result<corvanta::song::Song>> songs;
    songs.reserve(files.size());
    for (auto _ : state) {
        for (const auto& f : files) {
            songs.push_back(corvanta::song::parseGPFile(f));
            if (!songs.back().ok()) {
                state.SkipWithError(songs.back().error().text().c_str());
                return;
            }
        }
        benchmark::DoNotOptimize(songs.data());
        if (timeFree) {
            songs.clear();
        } else {
            state.PauseTiming();
            songs.clear();
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["files"] = static_cast<double>(files.size());
}

Files loadFolders(const std::vector<std::string>& folders)
{
    Files files;
    for (const auto& folder : folders) {
        auto more = loadFolder(folder);
        files.insert(files.end(), std::make_move_iterator(more.begin()),
                     std::make_move_iterator(more.end()));
    }
    return files;
}

void BM_ParseCorpus(benchmark::State& state, std::vector<std::string> folders)
{
    parseAll(state, loadFolders(folders), false);
}

void BM_ParseAndFreeCorpus(benchmark::State& state, std::vector<std::string> folders)
{
    parseAll(state, loadFolders(folders), true);
}

const std::vector<std::string> kAll = {"gp3", "gp4", "gp5"};

BENCHMARK_CAPTURE(BM_ParseCorpus, gp3, std::vector<std::string>{"gp3"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParseCorpus, gp4, std::vector<std::string>{"gp4"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParseCorpus, gp5, std::vector<std::string>{"gp5"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParseCorpus, all, kAll)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParseAndFreeCorpus, all, kAll)->Unit(benchmark::kMillisecond);

} // namespace
