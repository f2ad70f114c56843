#include "song/gp_file.h"

#include "song/gp/gp_reader.h"
#include "song/gp6_reader.h"
#include "song/song_limits.h"

#include <algorithm>
#include <string_view>

namespace corvanta::song {

namespace {

bool startsWith(std::span<const std::uint8_t> data, std::string_view magic)
{
    return data.size() >= magic.size() &&
           std::equal(magic.begin(), magic.end(), data.begin(),
                      [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

// GP6 files are a BCFZ (compressed) or BCFS container, GP7 and later a ZIP archive.
bool isGpifContainer(std::span<const std::uint8_t> data)
{
    return startsWith(data, "PK\x03\x04") || startsWith(data, "BCFZ") || startsWith(data, "BCFS");
}

// The one place where GP6/GP7 data leaves this reader.
core::Result<Song> parseGpifContainer(std::span<const std::uint8_t> data)
{
    return parseGP6File(data);
}

core::Result<Song> parseBinaryGp(std::span<const std::uint8_t> data);

} // namespace

core::Result<Song> parseGPFile(std::span<const std::uint8_t> data)
{
    auto song = isGpifContainer(data) ? parseGpifContainer(data) : parseBinaryGp(data);
    // Every text leaves the readers as valid UTF-8, whatever bytes the file held.
    if (song.ok())
        repairSongText(song.value());
    return song;
}

namespace {

core::Result<Song> parseBinaryGp(std::span<const std::uint8_t> data)
{
    if (data.size() < gp::kSongBlockOffset)
        return core::Error("file too small to be a valid GP file");
    const auto format = gp::detectGpFormat(data);
    if (!format)
        return core::Error("unsupported GP format (only GP3, GP4, GP5 supported)");

    gp::GpReader reader(data, *format);
    Song song = reader.parseGPSong();
    if (reader.budget().exceeded())
        return core::Error(reader.budget().what());
    if (song.Title.empty())
        song.Title = "Unknown Song";
    if (song.Tracks.empty())
        song.Tracks.push_back(defaultTrack());
    if (const std::int64_t n = reader.firstMissingMeasure(); n > 0)
        song.ReadWarning = "the file ends early: measures " + std::to_string(n) + "… are missing";
    return song;
}

} // namespace

} // namespace corvanta::song
