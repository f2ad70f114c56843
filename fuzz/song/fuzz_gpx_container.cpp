// libFuzzer harness: arbitrary bytes as a GP6 BCFZ/BCFS container, through the whole reader.
#include "song/gpif/gpif_document.h"
#include "song/gpif/gpif_song_builder.h"
#include "song/gpif/gpx_container.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvanta::song::gpif;
    // The container is asked for the entry named score.gpif, capped by the byte budget that
    // xmlBudget gives for this input size.
    auto gpx = readGpxFile(std::span<const std::uint8_t>(data, size), "score.gpif",
                           corvanta::song::xmlBudget(size).maxBytes);
    // Either a failed read or a missing entry ends the run without error.
    if (!gpx.ok() || !gpx->found)
        return 0;
    auto doc = decodeGpif(std::move(gpx->data), corvanta::song::xmlBudget(size).maxNodes);
    if (doc.ok()) {
        // Building uses a ReadBudget from the raw input size; the built song is dropped, so only
        // sanitizer reports and traps count.
        corvanta::song::ReadBudget budget(size);
        (void)buildSong(*doc.value(), budget);
    }
    return 0;
}
