// libFuzzer harness: arbitrary bytes as a GP7/GP8 ZIP archive, through the whole reader.
#include "song/gpif/gpif_document.h"
#include "song/gpif/gpif_song_builder.h"
#include "song/gpif/zip_container.h"

#include <cstddef>
#include <cstdint>
#include <span>

// The archive read gets the XML byte budget derived from the input size; the decode below takes
// the node budget from the same xmlBudget call.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvanta::song::gpif;
    auto zip = readGpifFromZip(std::span<const std::uint8_t>(data, size),
                               corvanta::song::xmlBudget(size).maxBytes);
    // A failed read ends the run, and so does an archive that reads but reports `found` as false;
    // only found data goes on to the decoder.
    if (!zip.ok() || !zip->found)
        return 0;
    auto doc = decodeGpif(std::move(zip->data), corvanta::song::xmlBudget(size).maxNodes);
    if (doc.ok()) {
        // The song builder gets its own ReadBudget sized from the raw input, and its result is
        // discarded, so only sanitizer findings and traps count here.
        corvanta::song::ReadBudget budget(size);
        (void)buildSong(*doc.value(), budget);
    }
    return 0;
}
