#pragma once

#include "core/error.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// The GP7/GP8 container: a ZIP archive holding the GPIF document.
namespace corvanta::song::gpif {

// Result of looking the GPIF document up in an archive.
struct ZipLookup
{
    // False when no candidate entry could be opened.
    bool found = false;
    std::string data;
};

// Opens the archive and reads the first ".gpif" entry that reads whole. The error is the bare
// cause: the archive cannot be opened, every candidate entry is damaged (bad CRC, broken
// compressed data), or the entries read unpack to more than `maxBytes` together
// ("score too large: ...").
core::Result<ZipLookup> readGpifFromZip(std::span<const std::uint8_t> data,
                                        std::size_t maxBytes = std::size_t{512} << 20);

} // namespace corvanta::song::gpif
