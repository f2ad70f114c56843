// Reading speed of the GP6/GP7 reader over the real files of the shared corpus: MB/s of file
// bytes per container, the slowest file, and peak heap use against the largest GPIF document.
#include "song/gp6_reader.h"
#include "song/gpif/gpx_container.h"
#include "song/gpif/zip_container.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <new>
#include <string>
#include <vector>

namespace {

// Heap accounting for the peak-memory figure: every operator new of the program and every
// allocation of the XML parser, sized by what the allocator really handed out.
std::atomic<std::size_t> gLive{0};
// Holds the highest live total seen since a benchmark last set it to the current live figure.
// Resetting it just before a measured read makes gPeak minus that starting figure the growth
// caused by that read alone.
std::atomic<std::size_t> gPeak{0};

// Adds the block's usable size, which can be larger than the size requested, to the live total,
// then raises gPeak. If another thread changes gPeak in between, compare_exchange_weak reloads
// `peak` and the loop tries again. It stops as soon as `peak` is already at least `now`. A null
// pointer is returned without being counted, so a failed allocation leaves both totals unchanged.
void* track(void* p)
{
    if (p == nullptr)
        return p;
    const std::size_t now = gLive += malloc_usable_size(p);
    std::size_t peak = gPeak.load();
    while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
    }
    return p;
}

// Subtracts the same usable size that track added, so each tracked block is counted in and out
// once. A null pointer changes nothing.
void untrack(void* p)
{
    if (p != nullptr)
        gLive -= malloc_usable_size(p);
    std::free(p);
}

// Allocation hook for pugixml. Memory taken by the XML parser goes through track and counts toward
// gPeak together with operator new.
void* xmlAllocate(std::size_t size)
{
    return track(std::malloc(size));
}

// name is "folder/filename". It is the sort key, the prefix readContainer selects on and the label
// in reports. gpifSize is the size of the extracted GPIF document, and stays 0 when neither
// container reader succeeds.
struct CorpusFile
{
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::size_t gpifSize = 0;
};

// Reads each file with the given extension whole into memory. A file is tried as GPX when
// looksLikeGpx says so, otherwise as a zip. Files that yield no document are kept, with gpifSize
// 0. A missing folder gives an empty list. Sorting by name makes the order stable, since
// directory_iterator order is unspecified.
std::vector<CorpusFile> loadCorpus(const char* folder, const char* extension)
{
    std::vector<CorpusFile> files;
    const auto dir = std::filesystem::path(CORVANTA_SHARED_DIR) / "corpus" / folder;
    if (!std::filesystem::is_directory(dir))
        return files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != extension)
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        CorpusFile f{std::string(folder) + "/" + entry.path().filename().string(),
                     {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}};
        if (corvanta::song::gpif::looksLikeGpx(f.bytes)) {
            if (auto r = corvanta::song::gpif::readGpxFile(f.bytes, "score.gpif"); r.ok())
                f.gpifSize = r->data.size();
        } else if (auto r = corvanta::song::gpif::readGpifFromZip(f.bytes); r.ok()) {
            f.gpifSize = r->data.size();
        }
        files.push_back(std::move(f));
    }
    std::sort(files.begin(), files.end(),
              [](const CorpusFile& a, const CorpusFile& b) { return a.name < b.name; });
    return files;
}

// The function-local static is built on the first call only. Every benchmark calls this before its
// timed loop, so loading and extraction are never timed. The "gp" files come first, then the "gpx"
// files.
const std::vector<CorpusFile>& corpus()
{
    static const std::vector<CorpusFile> files = [] {
        auto all = loadCorpus("gp", ".gp");
        auto gpx = loadCorpus("gpx", ".gpx");
        all.insert(all.end(), gpx.begin(), gpx.end());
        return all;
    }();
    return files;
}

// The trailing slash in the prefix keeps "gp/" from also matching "gpx/" names. bytes is the total
// file size of one pass over the selected files.
void readContainer(benchmark::State& state, const char* prefix)
{
    std::vector<const CorpusFile*> files;
    std::size_t bytes = 0;
    for (const auto& f : corpus()) {
        if (f.name.starts_with(prefix)) {
            files.push_back(&f);
            bytes += f.bytes.size();
        }
    }
    if (files.empty()) {
        state.SkipWithError("shared corpus not found");
        return;
    }
    for (auto _ : state) {
        for (const CorpusFile* f : files) {
            // A failed parse reports the file name with its error text. DoNotOptimize keeps each
            // result from being discarded.
            auto song = corvanta::song::parseGP6File(f->bytes);
            if (!song.ok())
                state.SkipWithError((f->name + ": " + song.error().text()).c_str());
            benchmark::DoNotOptimize(song);
        }
    }
    // Iterations times the bytes of one pass. For example, 10 iterations over 3 MB give 30 MB,
    // which the library turns into bytes per second.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["files"] = static_cast<double>(files.size());
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_ReadGpCorpus(benchmark::State& state)
{
    readContainer(state, "gp/");
}
void BM_ReadGpxCorpus(benchmark::State& state)
{
    readContainer(state, "gpx/");
}

// CPU time of the calling thread: the machine is shared, so wall time measures the neighbours.
double threadCpuMs()
{
    // Converts seconds and nanoseconds to milliseconds. For example, 2 s and 500000 ns give 2000.5
    // ms.
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Each file read a few times; the slowest file's best CPU time is reported with its name.
void BM_SlowestFile(benchmark::State& state)
{
    if (corpus().empty()) {
        state.SkipWithError("shared corpus not found");
        return;
    }
    double slowestMs = 0;
    std::string slowest;
    for (auto _ : state) {
        for (const auto& f : corpus()) {
            // best starts huge, so the first run always replaces it. Taking the minimum of three
            // runs filters out runs slowed by other work.
            double best = 1e300;
            for (int run = 0; run < 3; ++run) {
                const double start = threadCpuMs();
                auto song = corvanta::song::parseGP6File(f.bytes);
                benchmark::DoNotOptimize(song);
                best = std::min(best, threadCpuMs() - start);
            }
            // Compares each file's best time against the slowest so far. With a single iteration,
            // this covers exactly one pass over the corpus.
            if (best > slowestMs) {
                slowestMs = best;
                slowest = f.name;
            }
        }
    }
    state.counters["slowest_ms"] = slowestMs;
    state.SetLabel(slowest);
}

// Peak heap during one read of the file with the largest GPIF document, as a multiple of that
// document's size.
void BM_PeakMemoryOfLargestDocument(benchmark::State& state)
{
    const CorpusFile* largest = nullptr;
    for (const auto& f : corpus()) {
        // Strict > keeps the earlier file on a tie. If every gpifSize is 0, the first file is
        // chosen.
        if (largest == nullptr || f.gpifSize > largest->gpifSize)
            largest = &f;
    }
    if (largest == nullptr) {
        state.SkipWithError("shared corpus not found");
        return;
    }
    // Routes pugixml through the counting functions for this benchmark only. The plain malloc and
    // free are restored after the loop.
    pugi::set_memory_management_functions(xmlAllocate, untrack);
    std::size_t peak = 0;
    for (auto _ : state) {
        const std::size_t before = gLive.load();
        // Setting gPeak to the current live figure makes the later gPeak minus before measure only
        // this read.
        gPeak = before;
        auto song = corvanta::song::parseGP6File(largest->bytes);
        benchmark::DoNotOptimize(song);
        // Keeps the highest growth over all iterations.
        peak = std::max(peak, gPeak.load() - before);
    }
    pugi::set_memory_management_functions(std::malloc, std::free);
    state.counters["gpif_MB"] = static_cast<double>(largest->gpifSize) / 1e6;
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    // Peak growth as a multiple of the document's size. For example, 40 MB of peak over an 8 MB
    // document gives 5.
    state.counters["peak_x_gpif"] =
        static_cast<double>(peak) / static_cast<double>(largest->gpifSize);
    state.SetLabel(largest->name);
}

// A plain "BCFS" image holding `gpif` as score.gpif: sector 0 empty, one entry sector, then the
// data sectors.
std::vector<std::uint8_t> bcfsImage(const std::string& gpif)
{
    // The body begins with two zeroed sectors: sector 0 and the entry sector. Offsets are counted
    // before "BCFS" is prepended.
    constexpr std::size_t kSector = 4096;
    std::vector<std::uint8_t> body(2 * kSector, 0);
    // Writes v as four bytes, lowest byte first.
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            body[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put(kSector, 2);
    // Copies the ten characters of the name without a terminator. The following byte is already
    // zero.
    std::copy_n("score.gpif", 10, body.begin() + kSector + 4);
    put(kSector + 0x8C, static_cast<std::uint32_t>(gpif.size()));
    std::size_t list = kSector + 0x94;
    // For each 4096-byte chunk, the loop records the index of the sector about to be appended,
    // appends a zeroed sector and copies the chunk into it. For example, 5000 bytes go to sectors
    // 2 and 3, the list holds 2 then 3, and the last 3192 bytes of sector 3 stay zero.
    for (std::size_t off = 0; off < gpif.size(); off += kSector, list += 4) {
        put(list, static_cast<std::uint32_t>(body.size() / kSector));
        body.resize(body.size() + kSector, 0);
        std::copy(gpif.begin() + static_cast<std::ptrdiff_t>(off),
                  gpif.begin() + static_cast<std::ptrdiff_t>(std::min(gpif.size(), off + kSector)),
                  body.end() - static_cast<std::ptrdiff_t>(kSector));
    }
    body.insert(body.begin(), {'B', 'C', 'F', 'S'});
    return body;
}

// Returns n copies of word; n = 0 gives an empty string.
std::string repeated(const std::string& word, std::size_t n)
{
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s += word;
    return s;
}

// The most a hostile file can make the reader do before its budget stops it: the same beat and
// notes referenced until the note cap, many tracks times many master bars, and an XML document
// of empty elements under the node cap (a GPX entry holds at most some 4 MB).
std::vector<std::uint8_t> hostileShape(int shape)
{
    // Shape 0 lists beat 0 100000 times in one voice and note 0 64 times in that beat. Shape 1
    // builds 1500 tracks and 1500 master bars. Any other shape adds 900000 empty elements, 3.6 MB
    // of text, inside Score. Each "0 " is two characters, so shape 0's beat list is 200000
    // characters long.
    const std::string track = "<Track><Name>T</Name></Track>";
    std::string tracks = track, masterBars = "<MasterBar><Bars>0</Bars></MasterBar>", beats = "0",
                notes = "0", extra;
    if (shape == 0) {
        beats = repeated("0 ", 100000);
        notes = repeated("0 ", 64);
    } else if (shape == 1) {
        tracks = repeated(track, 1500);
        masterBars = repeated("<MasterBar><Bars>0</Bars></MasterBar>", 1500);
    } else {
        extra = repeated("<a/>", 900'000);
    }
    const std::string doc =
        "<GPIF><Score><Title>H</Title>" + extra + "</Score><Tracks>" + tracks +
        "</Tracks><MasterBars>" + masterBars +
        "</MasterBars><Bars><Bar id=\"0\"><Voices>0</Voices></Bar></Bars><Voices><Voice "
        "id=\"0\"><Beats>" +
        beats + "</Beats></Voice></Voices><Beats><Beat id=\"0\"><Rhythm ref=\"0\"/><Notes>" +
        notes +
        "</Notes></Beat></Beats><Notes><Note id=\"0\"><Properties><Property "
        "name=\"Fret\"><Fret>3</Fret></Property><Property "
        "name=\"String\"><String>1</String></Property></Properties></Note></Notes><Rhythms><Rhythm "
        "id=\"0\"><NoteValue>Quarter</NoteValue></Rhythm></Rhythms></GPIF>";
    return bcfsImage(doc);
}

void BM_HostileShapeToItsBudget(benchmark::State& state)
{
    // DenseRange(0, 2) runs shapes 0, 1 and 2. The image is built outside the timed loop.
    const auto bytes = hostileShape(static_cast<int>(state.range(0)));
    pugi::set_memory_management_functions(xmlAllocate, untrack);
    std::size_t peak = 0;
    double cpuMs = 0;
    std::string outcome;
    for (auto _ : state) {
        const std::size_t before = gLive.load();
        gPeak = before;
        const double start = threadCpuMs();
        auto song = corvanta::song::parseGP6File(bytes);
        cpuMs = threadCpuMs() - start;
        // cpuMs and outcome keep the last iteration's values. The label is "read" on success,
        // otherwise the reader's error text.
        outcome = song.ok() ? "read" : song.error().text();
        benchmark::DoNotOptimize(song);
        peak = std::max(peak, gPeak.load() - before);
    }
    pugi::set_memory_management_functions(std::malloc, std::free);
    state.counters["cpu_ms"] = cpuMs;
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["file_KB"] = static_cast<double>(bytes.size()) / 1e3;
    state.SetLabel(outcome);
}

BENCHMARK(BM_ReadGpCorpus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadGpxCorpus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SlowestFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PeakMemoryOfLargestDocument)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HostileShapeToItsBudget)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

} // namespace

// Replaces the global operator new, so every allocation in the program is counted, including the
// benchmark library's own. Size 0 becomes 1 so that a non-null block is returned. A failed malloc
// throws bad_alloc.
void* operator new(std::size_t size)
{
    if (void* p = track(std::malloc(size == 0 ? 1 : size)))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void operator delete(void* p) noexcept
{
    untrack(p);
}
void operator delete[](void* p) noexcept
{
    untrack(p);
}
// Sized forms ignore the size, because untrack measures the block itself.
void operator delete(void* p, std::size_t) noexcept
{
    untrack(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    untrack(p);
}
