#pragma once

#include "song/song.h"

#include <nlohmann/json.hpp>

#include <ostream>
#include <string>

namespace corvanta::cli {

// The whole song model as JSON: every field of every record under its model name, in model
// order, with absent optional records as null. The order is fixed so that two dumps of the same
// file compare equal line by line.
nlohmann::ordered_json songToJson(const song::Song& song);

// Writes the same document as songToJson(song).dump() one measure at a time, so that a large
// song never stands in memory twice. Text that is not valid UTF-8 is written with U+FFFD in
// place of the bad bytes; nothing here throws on song content.
// `extra` holds keys written after the model's own.
void writeSongJson(const song::Song& song, std::ostream& out,
                   const nlohmann::ordered_json& extra = nlohmann::ordered_json::object());

// Compact JSON of `j` that replaces invalid UTF-8 instead of throwing.
std::string dumpJson(const nlohmann::ordered_json& j);

} // namespace corvanta::cli
