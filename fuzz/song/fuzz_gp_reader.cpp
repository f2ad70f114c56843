// libFuzzer harness for the score-file entry point. Besides the sanitizers' findings it traps
// when an accepted song breaks what the readers promise (song_shape.h).

#include "song/gp_file.h"
#include "song_shape.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto result = corvanta::song::parseGPFile(std::span<const std::uint8_t>(data, size));
    if (result.ok())
        corvanta::fuzzing::checkSongShape(*result, size);
    return 0;
}
