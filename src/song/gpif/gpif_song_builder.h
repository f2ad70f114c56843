#pragma once

#include "core/error.h"
#include "song/song.h"
#include "song/song_limits.h"

// Assembly of the song model from a decoded GPIF document.
namespace corvanta::song::gpif {

struct GpifDocument;

// Builds the whole song: header, tempo, tracks with their tunings, and one measure per master
// bar in every track. Unknown identifiers and unreadable numbers give defaults; it fails only
// when the song would grow past `budget` ("score too large: ...").
core::Result<Song> buildSong(const GpifDocument& doc, ReadBudget& budget);

} // namespace corvanta::song::gpif
