#pragma once

#include "audio/voice_engine.h"
#include "core/error.h"
#include "playback/track_mix.h"
#include "song/song.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace corvanta::audio {

class SoundFont;

struct ExportSettings
{
    // The user's tempo, as playback's custom tempo; 0 for the song's own.
    std::int64_t customBPM = 0;
    // Which tracks sound; null for all of them.
    const playback::TrackMix* mix = nullptr;
    // Render workers; 0 for one per processor.
    unsigned threads = 0;
};

// A note of the song as it will sound: the output frame it starts at (44,100 per second from
// the start of the song) and what the default voice plays for it.
struct ScheduledNote
{
    std::uint64_t frame = 0;
    NoteRequest note;
};

// Every note the song plays, in time order, along the same timeline (road map, tempo map) as
// playback and turned into notes by the same voice.
std::vector<ScheduledNote> scheduleSong(const song::Song& song, const ExportSettings& settings);

// Called now and then with the share done (0..1); returning false cancels the render.
using ExportProgress = std::function<bool(double done)>;

// Renders the whole song with `font`: interleaved stereo frames at 44,100 Hz, through the
// band's limiter, ending when the last note has died away. Errors: "export: cancelled".
core::Result<std::vector<float>> renderSong(const song::Song& song, SoundFont& font,
                                            const ExportSettings& settings,
                                            const ExportProgress& progress = {});

// A 16-bit PCM WAV file (44,100 Hz, stereo) of interleaved stereo frames.
std::vector<std::uint8_t> wavBytes(std::span<const float> frames);
// Writes it to `path`. Errors: "export: write %q: %w".
core::Status writeWav(const std::string& path, std::span<const float> frames);

} // namespace corvanta::audio
