/*
 * Finds the GPIF document inside an in-memory ZIP archive using libzip. Every entry whose name
 * ends in .gpif, in any letter case, is a candidate. Candidates are opened in archive order and
 * read in chunks against one byte budget shared by all of them. The first candidate that reads to
 * its end is returned.
 */
#include "song/gpif/zip_container.h"

#include "song/gpif/gpx_container.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <string_view>

namespace corvanta::song::gpif {
namespace {

struct ArchiveCloser
{
    // zip_discard closes the read-only archive without writing anything back.
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct FileCloser
{
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

bool isCandidate(std::string_view name)
{
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.ends_with(".gpif");
}

std::string tooLarge(std::size_t maxBytes)
{
    return "score too large: the score document unpacks to more than " + std::to_string(maxBytes) +
           " bytes";
}

// Reads an entry in chunks rather than trusting its declared size. `budget` is what all
// entries together may still unpack to. On failure `why` says what went wrong: libzip's
// description of the damage, or the budget.
bool readWhole(zip_file_t* f, std::string& out, std::size_t& budget, std::size_t maxBytes,
               std::string& why)
{
    char buf[64 * 1024];
    for (;;) {
        const zip_int64_t n = zip_fread(f, buf, sizeof buf);
        if (n < 0) {
            why = zip_file_strerror(f);
            return false;
        }
        if (n == 0)
            return true;
        // Checked before appending, so out never grows past what the budget allows; with 100 bytes
        // of budget left, a 64 KiB chunk fails at once.
        if (static_cast<std::size_t>(n) > budget) {
            why = tooLarge(maxBytes);
            return false;
        }
        budget -= static_cast<std::size_t>(n);
        out.append(buf, static_cast<std::size_t>(n));
    }
}

} // namespace

core::Result<ZipLookup> readGpifFromZip(std::span<const std::uint8_t> data, std::size_t maxBytes)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_buffer_create(data.data(), data.size(), 0, &error);
    if (src == nullptr) {
        core::Error e(zip_error_strerror(&error));
        zip_error_fini(&error);
        return e;
    }
    // Once zip_open_from_source succeeds the archive owns src, so src is freed by hand only on the
    // failure path.
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open_from_source(src, ZIP_RDONLY, &error));
    if (!archive) {
        zip_source_free(src);
        core::Error e(zip_error_strerror(&error));
        zip_error_fini(&error);
        return e;
    }
    zip_error_fini(&error);

    ZipLookup result;
    // One budget serves the whole loop: bytes read from a damaged candidate still count against
    // later ones.
    std::size_t budget = maxBytes;
    std::string why;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0);
        if (name == nullptr || !isCandidate(name))
            continue;
        std::unique_ptr<zip_file_t, FileCloser> file(
            zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), 0));
        if (!file)
            continue;
        // A candidate that fails while being read is damaged; a later one may still read whole.
        result.found = true;
        result.data.clear();
        if (readWhole(file.get(), result.data, budget, maxBytes, why))
            return result;
        // A budget failure ends the search at once, since any later candidate would draw on the
        // same budget; other failures move on to the next candidate.
        if (why.starts_with("score too large:"))
            return core::Error(why);
    }
    // found being set here means every opened candidate failed, and why holds the last candidate's
    // failure.
    if (result.found)
        return core::Error(why);
    return result;
}

} // namespace corvanta::song::gpif
