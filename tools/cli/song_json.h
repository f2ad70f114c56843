#pragma once

#include "song/song.h"

#include <nlohmann/json.hpp>

namespace corvanta::cli {

// The whole song model as JSON: every field of every record under its model name, in model
// order, with absent optional records as null. The order is fixed so that two dumps of the same
// file compare equal line by line.
nlohmann::ordered_json songToJson(const song::Song& song);

} // namespace corvanta::cli
