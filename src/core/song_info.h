#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvanta::core {

// Summary of the current song, handed to plugins and to the default voice.
struct SongInfo
{
    std::string Title;
    std::string Artist;
    std::string Album;
    std::string Subtitle;
    // The effective tempo: the file's remembered tempo if set, else the song's, else 120.
    std::int64_t Tempo = 120;
    std::string TimeSignature;
    std::string KeySignature;
    std::vector<std::string> TrackNames;
    std::vector<std::vector<std::int64_t>> TrackTunings;
};

// One summary shared by the document, the default voice and the plugins: built once per song
// (and per tempo change), never copied per event.
using SongInfoPtr = std::shared_ptr<const SongInfo>;
// Returns the current song's summary, or null when no song is open.
using SongInfoFn = std::function<SongInfoPtr()>;

} // namespace corvanta::core
