#pragma once

#include "core/error.h"
#include "song/song.h"

#include <cstdint>
#include <span>

namespace corvanta::song {

// Reads a score file of any supported format from its bytes.
core::Result<Song> parseGPFile(std::span<const std::uint8_t> data);

} // namespace corvanta::song
