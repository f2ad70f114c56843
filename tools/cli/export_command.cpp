// `corvanta-cli export-audio FILE [--out song.wav] [--tempo BPM] [--soundfont PATH]`: renders
// the whole song to a 44.1 kHz stereo WAV file with the band's instruments.

#include "audio/band_sound.h"
#include "audio/song_export.h"
#include "audio/sound_font.h"
#include "cli/command.h"
#include "song/gp_file.h"
#include "song/score_file.h"
#include "song/song_limits.h"

#include <charconv>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace corvanta::cli {
namespace {

// Exit status 2 marks a usage error; read, parse, font, render and write failures return 1.
int usage()
{
    std::cerr << "usage: corvanta-cli export-audio FILE [--out song.wav] [--tempo BPM] "
                 "[--soundfont PATH]\n";
    return 2;
}

int runExport(const std::vector<std::string>& args)
{
    std::string file, out, soundFont;
    // Stays 0 when --tempo is absent; a given value must lie in 1..1000 and is passed on as the
    // export's custom tempo.
    std::int64_t tempo = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that ends the list has no value and falls through: a trailing "--out" starts
        // with "--", so it gets the usage text.
        const bool hasValue = i + 1 < args.size();
        if (a == "--out" && hasValue) {
            out = args[++i];
        } else if (a == "--soundfont" && hasValue) {
            soundFont = args[++i];
        } else if (a == "--tempo" && hasValue) {
            const std::string& v = args[++i];
            const auto r = std::from_chars(v.data(), v.data() + v.size(), tempo);
            // The whole text must parse: "120bpm" stops at 'b' and is refused, and a value beyond
            // int64 sets ec and is refused too.
            if (r.ec != std::errc() || r.ptr != v.data() + v.size() || tempo < 1 || tempo > 1000) {
                std::cerr << "export-audio: the tempo must be a whole number from 1 to 1000\n";
                return 2;
            }
        } else if (file.empty() && !a.starts_with("--")) {
            // Only the first bare argument becomes the file; a second one reaches the last branch
            // and gets the usage text.
            file = a;
        } else {
            return usage();
        }
    }
    if (file.empty())
        return usage();
    if (out.empty())
        out = std::filesystem::path(file).filename().replace_extension(".wav").string();

    const auto bytes = song::readScoreFile(file, song::kMaxScoreFileBytes);
    if (!bytes) {
        std::cerr << "read " << file << ": " << bytes.error().text() << "\n";
        return 1;
    }
    const auto parsed = song::parseGPFile(*bytes);
    if (!parsed.ok()) {
        std::cerr << "failed to parse GP file: " << parsed.error().text() << "\n";
        return 1;
    }
    // A warning is printed even when a font was loaded; only a missing font stops the export.
    auto font = audio::loadBandSoundFont(soundFont);
    if (!font.warning.empty())
        std::cerr << "export-audio: " << font.warning << "\n";
    if (!font.font) {
        std::cerr << "export-audio: no SoundFont could be loaded\n";
        return 1;
    }
    audio::ExportSettings settings;
    settings.customBPM = tempo;
    const auto started = std::chrono::steady_clock::now();
    const auto frames = audio::renderSong(*parsed, *font.font, settings);
    if (!frames.ok()) {
        std::cerr << frames.error().text() << "\n";
        return 1;
    }
    if (auto status = audio::writeWav(out, *frames); !status.ok()) {
        std::cerr << status.error().text() << "\n";
        return 1;
    }
    // The buffer holds two values per stereo frame at 44100 frames a second, so 882000 values make
    // 10 s.
    const double seconds = static_cast<double>(frames->size() / 2) / 44100.0;
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << "Wrote " << out << ": " << seconds << " s of audio with " << font.name << " in "
              << took << " s\n";
    return 0;
}

[[maybe_unused]] const bool registered = registerCommand(
    {"export-audio",
     "export-audio FILE [--out song.wav] [--tempo BPM] [--soundfont PATH]   render the song to a "
     "44.1 kHz stereo WAV",
     runExport});

} // namespace
} // namespace corvanta::cli
