/*
 * Reads a GP6/GP7 score in three steps. First, readDocument picks the container by its leading
 * bytes (GPX when looksLikeGpx says so, else ZIP) and pulls out the GPIF text within a byte limit.
 * Then decodeGpif parses that text within a node limit, and buildSong turns it into a Song under a
 * read budget. Over-budget errors pass through unwrapped so their "score too large:" prefix stays
 * first; other faults gain context.
 */
#include "song/gp6_reader.h"

#include "song/gpif/gpif_document.h"
#include "song/gpif/gpif_song_builder.h"
#include "song/gpif/gpx_container.h"
#include "song/gpif/zip_container.h"
#include "song/song_limits.h"

#include <string_view>

namespace corvanta::song {
namespace {

const core::Error kNoGpif("no GPIF content found in GP6/GP7 file");
constexpr std::string_view kDamaged = "the file is damaged or cut short";

// A container that cannot be read is damaged or cut short; the user hears that first and the
// cause after it. A container over budget is not damaged and says so plainly.
core::Error containerError(std::string_view context, const core::Error& cause)
{
    // Wrapping would push the "score too large:" prefix away from the start of the text, where
    // isScoreTooLarge looks for it.
    if (isScoreTooLarge(cause))
        return cause;
    return core::wrap(kDamaged, core::wrap(context, cause));
}

core::Result<std::string> readDocument(std::span<const std::uint8_t> data, std::size_t maxBytes)
{
    if (gpif::looksLikeGpx(data)) {
        auto gpx = gpif::readGpxFile(data, "score.gpif", maxBytes);
        if (!gpx.ok())
            return containerError("not a valid GPX file", gpx.error());
        // A readable container without score.gpif is not damaged, so this error carries no damage
        // prefix.
        if (!gpx->found)
            return kNoGpif;
        return std::move(gpx->data);
    }
    auto zip = gpif::readGpifFromZip(data, maxBytes);
    if (!zip.ok())
        return containerError("not a valid GP6/GP7 ZIP", zip.error());
    if (!zip->found)
        return kNoGpif;
    return std::move(zip->data);
}

} // namespace

bool isScoreTooLarge(const core::Error& e)
{
    return e.text().starts_with("score too large:");
}

core::Result<Song> parseGP6File(std::span<const std::uint8_t> data)
{
    // Both the XML limits and the read budget are computed from the size of the whole file.
    const XmlBudget xml = xmlBudget(data.size());
    auto text = readDocument(data, xml.maxBytes);
    if (!text.ok())
        return text.error();
    auto doc = gpif::decodeGpif(std::move(text).value(), xml.maxNodes);
    if (!doc.ok()) {
        if (isScoreTooLarge(doc.error()))
            return doc.error();
        return core::wrap("failed to parse GPIF XML", doc.error());
    }
    ReadBudget budget(data.size());
    return gpif::buildSong(*doc.value(), budget);
}

} // namespace corvanta::song
