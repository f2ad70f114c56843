#pragma once

#include "core/error.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The GP6 container: an optionally "BCFZ"-compressed "BCFS" sector file system.
namespace corvanta::song::gpif {

// Largest unpacked size accepted; the declared length of a compressed file is untrusted input.
inline constexpr std::size_t kMaxUnpackedSize = std::size_t{512} << 20;

// True when the data starts with the magic of a compressed or plain GPX container.
bool looksLikeGpx(std::span<const std::uint8_t> data);

// Inflates a "BCFZ" stream (magic included) into the "BCFS" image it holds. A declared size
// above `maxBytes` fails with "score too large: ..." before anything is unpacked.
core::Result<std::vector<std::uint8_t>> inflateBcfz(std::span<const std::uint8_t> data,
                                                    std::size_t maxBytes = kMaxUnpackedSize);

// Result of looking a file up in a GPX container.
struct GpxLookup
{
    bool found = false;
    std::string data;
};

// Looks the file called `name` up in a "BCFS" image (magic included) and copies its data.
core::Result<GpxLookup> findBcfsFile(std::span<const std::uint8_t> image, std::string_view name);

// Reads the file called `name` out of a GPX container, compressed or not. Errors carry the bare
// cause.
core::Result<GpxLookup> readGpxFile(std::span<const std::uint8_t> data, std::string_view name,
                                    std::size_t maxBytes = kMaxUnpackedSize);

} // namespace corvanta::song::gpif
