// libFuzzer harness: arbitrary text as a GPIF document, decoded and mapped into a song.
#include "song/gpif/gpif_document.h"
#include "song/gpif/gpif_song_builder.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvanta::song::gpif;
    auto doc = decodeGpif(std::string(reinterpret_cast<const char*>(data), size),
                          corvanta::song::xmlBudget(size).maxNodes);
    if (doc.ok()) {
        corvanta::song::ReadBudget budget(size);
        (void)buildSong(*doc.value(), budget);
    }
    return 0;
}
