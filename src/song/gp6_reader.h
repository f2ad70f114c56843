#pragma once

#include "core/error.h"
#include "song/song.h"

#include <cstdint>
#include <span>

namespace corvanta::song {

// Reads a GP6 (.gpx, "BCFZ"/"BCFS" container) or GP7/GP8 (.gp, ZIP archive) score from the
// bytes of the whole file. Fails only when the container cannot be opened, holds no GPIF
// document, or the document is not well-formed XML.
core::Result<Song> parseGP6File(std::span<const std::uint8_t> data);

} // namespace corvanta::song
