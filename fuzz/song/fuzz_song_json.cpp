// libFuzzer harness for `corvanta-cli info --json`: the song a fuzzed file gives must dump to
// JSON without throwing, the streamed dump must equal the in-memory one, and it must parse back.
// Songs of real size are left out: every record is dumped by the same code a small song reaches,
// and an 11 MB dump takes over ten seconds under the sanitizers.
#include "cli/song_json.h"
#include "song/gp_file.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <sstream>

namespace {

std::size_t beatCount(const corvanta::song::Song& s)
{
    std::size_t n = 0;
    for (const auto& t : s.Tracks)
        for (const auto& m : t.Measures)
            n += m.Beats.size() + 1;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto song = corvanta::song::parseGPFile(std::span<const std::uint8_t>(data, size));
    if (!song.ok())
        return 0;
    if (beatCount(*song) > 2000)
        return 0;
    std::ostringstream streamed;
    corvanta::cli::writeSongJson(*song, streamed);
    if (streamed.str() != corvanta::cli::dumpJson(corvanta::cli::songToJson(*song)))
        __builtin_trap();
    if (!nlohmann::json::accept(streamed.str()))
        __builtin_trap();
    return 0;
}
