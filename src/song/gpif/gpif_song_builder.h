#pragma once

#include "song/song.h"

// Assembly of the song model from a decoded GPIF document.
namespace corvanta::song::gpif {

struct GpifDocument;

// Builds the whole song: header, tempo, tracks with their tunings, and one measure per master
// bar in every track. Never fails: unknown identifiers and unreadable numbers give defaults.
Song buildSong(const GpifDocument& doc);

} // namespace corvanta::song::gpif
