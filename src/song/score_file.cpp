/*
 * Loads a score file into memory in two steps. The first 31 bytes are read and checked by
 * checkScoreHeader, and only then is the rest read in 64 KiB chunks, with the total held to
 * maxBytes. Size errors share the "score too large" prefix that isContentError looks for.
 */
#include "song/score_file.h"

#include "song/gp/gp_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace corvanta::song {

namespace {

bool startsWith(std::span<const std::uint8_t> data, std::string_view magic)
{
    return data.size() >= magic.size() &&
           std::equal(magic.begin(), magic.end(), data.begin(),
                      [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

struct FileCloser
{
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

core::Status checkScoreHeader(std::span<const std::uint8_t> head, bool wholeFile)
{
    if (startsWith(head, "PK\x03\x04") || startsWith(head, "BCFZ") || startsWith(head, "BCFS"))
        return core::Status::Ok();
    // Fewer than 31 bytes can only be judged when they are the whole file; a partial head that is
    // not a container is let through.
    if (head.size() < kScoreHeaderBytes) {
        if (wholeFile)
            return core::Error("file too small to be a valid GP file");
        return core::Status::Ok();
    }
    if (!gp::detectGpFormat(head.first(kScoreHeaderBytes)))
        return core::Error("unsupported GP format (only GP3, GP4, GP5 supported)");
    return core::Status::Ok();
}

bool isContentError(const core::Error& e)
{
    const std::string& t = e.text();
    return t.starts_with("unsupported GP format") || t.starts_with("file too small") ||
           t.starts_with("score too large");
}

core::Error fileTooLarge(std::uint64_t maxBytes)
{
    return core::Error("score too large: the file holds more than " + std::to_string(maxBytes) +
                       " bytes");
}

core::Result<std::vector<std::uint8_t>> readScoreFile(const std::string& path,
                                                      std::uint64_t maxBytes)
{
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f)
        return core::Error(std::strerror(errno));
    std::vector<std::uint8_t> bytes(kScoreHeaderBytes);
    std::size_t n = std::fread(bytes.data(), 1, bytes.size(), f.get());
    if (std::ferror(f.get()))
        return core::Error(std::strerror(errno));
    bytes.resize(n);
    // The error check has already passed, so a short first read means end of file was reached and
    // these bytes are the whole file.
    const bool whole = n < kScoreHeaderBytes;
    if (auto header = checkScoreHeader(bytes, whole); !header)
        return header.error();
    if (whole)
        return bytes;

    // Size the buffer from the file when it has a size; devices and pipes grow it as they go.
    if (std::fseek(f.get(), 0, SEEK_END) == 0) {
        // When ftell fails it gives -1, which, like 0, leaves the size unknown and falls back to
        // the chunked cap check.
        const long size = std::ftell(f.get());
        if (size > 0 && static_cast<std::uint64_t>(size) > maxBytes)
            return fileTooLarge(maxBytes);
        if (size > 0)
            bytes.reserve(static_cast<std::size_t>(size));
        // Returns to just past the header bytes already held, so the loop continues where the
        // first read stopped.
        std::fseek(f.get(), static_cast<long>(n), SEEK_SET);
    }
    std::uint8_t chunk[1 << 16];
    while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) {
        // Checked before inserting, so the buffer never holds more than maxBytes, even when the
        // size was unknown.
        if (bytes.size() + n > maxBytes)
            return fileTooLarge(maxBytes);
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    if (std::ferror(f.get()))
        return core::Error(std::strerror(errno));
    return bytes;
}

} // namespace corvanta::song
