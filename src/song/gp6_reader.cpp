#include "song/gp6_reader.h"

#include "song/gpif/gpif_document.h"
#include "song/gpif/gpif_song_builder.h"
#include "song/gpif/gpx_container.h"
#include "song/gpif/zip_container.h"

namespace corvanta::song {
namespace {

const core::Error kNoGpif("no GPIF content found in GP6/GP7 file");

core::Result<std::string> readDocument(std::span<const std::uint8_t> data)
{
    if (gpif::looksLikeGpx(data)) {
        auto gpx = gpif::readGpxFile(data, "score.gpif");
        if (!gpx.ok())
            return core::wrap("not a valid GPX file", gpx.error());
        if (!gpx->found)
            return kNoGpif;
        return std::move(gpx->data);
    }
    auto zip = gpif::readGpifFromZip(data);
    if (!zip.ok())
        return core::wrap("not a valid GP6/GP7 ZIP", zip.error());
    if (!zip->found)
        return kNoGpif;
    return std::move(zip->data);
}

} // namespace

core::Result<Song> parseGP6File(std::span<const std::uint8_t> data)
{
    auto text = readDocument(data);
    if (!text.ok())
        return text.error();
    auto doc = gpif::decodeGpif(std::move(text).value());
    if (!doc.ok())
        return core::wrap("failed to parse GPIF XML", doc.error());
    return gpif::buildSong(*doc.value());
}

} // namespace corvanta::song
