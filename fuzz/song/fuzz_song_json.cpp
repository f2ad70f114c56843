// libFuzzer harness for `corvanta-cli info --json`: every song a fuzzed file gives must dump to
// JSON without throwing; a small song's streamed dump must equal the in-memory one and parse
// back. (Comparing dumps of a real-size score is slow under the sanitizers and finds nothing
// more.)
#include "cli/song_json.h"
#include "song/gp_file.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <sstream>
#include <streambuf>

namespace {

// An output stream that drops what it is given.
class NullBuffer : public std::streambuf
{
protected:
    int overflow(int c) override { return c == traits_type::eof() ? 0 : c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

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
    if (beatCount(*song) > 2000) {
        NullBuffer discard;
        std::ostream out(&discard);
        corvanta::cli::writeSongJson(*song, out);
        return 0;
    }
    std::ostringstream streamed;
    corvanta::cli::writeSongJson(*song, streamed);
    if (streamed.str() != corvanta::cli::dumpJson(corvanta::cli::songToJson(*song)))
        __builtin_trap();
    if (!nlohmann::json::accept(streamed.str()))
        __builtin_trap();
    return 0;
}
