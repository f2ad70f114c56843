// libFuzzer harness for `corvanta-cli info --json`: every song a fuzzed file gives must dump to
// JSON without throwing, stream the same text as the in-memory dump, and parse back.
#include "cli/song_json.h"
#include "song/gp_file.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto song = corvanta::song::parseGPFile(std::span<const std::uint8_t>(data, size));
    if (!song.ok())
        return 0;
    std::ostringstream streamed;
    corvanta::cli::writeSongJson(*song, streamed);
    if (streamed.str() != corvanta::cli::dumpJson(corvanta::cli::songToJson(*song)))
        __builtin_trap();
    if (!nlohmann::json::accept(streamed.str()))
        __builtin_trap();
    return 0;
}
