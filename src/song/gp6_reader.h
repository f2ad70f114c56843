#pragma once

#include "core/error.h"
#include "song/song.h"

#include <cstdint>
#include <span>

namespace corvanta::song {

// Reads a GP6 (.gpx, "BCFZ"/"BCFS" container) or GP7/GP8 (.gp, ZIP archive) score from the
// bytes of the whole file. Fails when the container is damaged or cut short ("the file is
// damaged or cut short: ..."), holds no GPIF document, the document is not well-formed XML, or
// the score would grow past what the file can honestly hold ("score too large: ...").
core::Result<Song> parseGP6File(std::span<const std::uint8_t> data);

// True for the reader's over-budget errors, which carry no damage prefix.
bool isScoreTooLarge(const core::Error& e);

} // namespace corvanta::song
