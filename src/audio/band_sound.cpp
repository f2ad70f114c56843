/*
 * Finds the band's SoundFont and loads it in one of two ways: as a standalone SoundFont for
 * rendering outside the engine, or into the AudioPlayer for playback. Every path tries the
 * candidates from bandSoundFontCandidates in order and keeps only the first failure as its
 * warning. The engine paths set the band limiter before any load. They read a successful false
 * result from LoadBandSoundfont as a plugin owning the sound, and only loadDefaultSoundFont falls
 * back to the built-in piano.
 */
#include "audio/band_sound.h"

#include "audio/audio_player.h"
#include "audio/builtin_soundfont.h"
#include "audio/mixer.h"
#include "audio/sound_font.h"

#include <fstream>
#include <iterator>

namespace corvanta::audio {

std::vector<std::string> bandSoundFontCandidates(const std::string& preferred)
{
    // Example: preferred "a.sf2" gives {"a.sf2", system path}. An empty preferred gives only the
    // system path, so an empty path is never opened.
    std::vector<std::string> out;
    if (!preferred.empty())
        out.push_back(preferred);
    out.emplace_back(kSystemGeneralMidiSoundFont);
    return out;
}

BandFont loadBandSoundFont(const std::string& preferred)
{
    BandFont result;
    for (const std::string& path : bandSoundFontCandidates(preferred)) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            // Only the first failure is kept, so when both candidates fail the warning names the
            // user's choice rather than the system file.
            if (result.warning.empty())
                result.warning = "cannot open SoundFont " + path;
            continue;
        }
        // The whole file is read into memory before parsing. File candidates are parsed with
        // Effects::Off, while the built-in piano below uses Parse's default.
        auto font =
            SoundFont::Parse({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()},
                             SoundFont::Effects::Off);
        if (!font.ok()) {
            if (result.warning.empty())
                result.warning = "SoundFont " + path + ": " + font.error().text();
            continue;
        }
        result.font = font.value();
        result.name = path;
        return result;
    }
    // Reached only when every candidate failed, and the first warning is kept. If the built-in
    // bytes also fail to parse, font stays null and name stays empty.
    const auto bytes = builtinSoundFont();
    auto piano = SoundFont::Parse({bytes.begin(), bytes.end()});
    if (piano.ok()) {
        result.font = piano.value();
        result.name = "the built-in piano";
    }
    return result;
}

BandSoundResult BandSoundLoader::load(AudioPlayer& engine, const std::string& preferred,
                                      const std::function<void(double)>& progress)
{
    BandSoundResult result;
    // Set before any load, so the limiter applies even when every candidate fails or a plugin owns
    // the sound.
    engine.mixer().SetLimiter(Limiter::band());
    for (const std::string& path : bandSoundFontCandidates(preferred)) {
        auto loaded = engine.LoadBandSoundfont(path, progress);
        if (!loaded.ok()) {
            if (result.warning.empty())
                result.warning = loaded.error().text();
            continue;
        }
        // The load succeeded but returned false, meaning a plugin override is on, so later
        // candidates would fare the same and the loop stops.
        if (!*loaded) {
            result.pluginOwnsSound = true;
            return result;
        }
        result.loaded = path;
        return result;
    }
    // Every candidate failed: loaded stays empty and the engine keeps whatever SoundFont it had.
    return result;
}

BandSoundResult loadChosenSoundFont(AudioPlayer& engine, const std::string& path,
                                    const std::function<void(double)>& progress)
{
    BandSoundResult result;
    engine.mixer().SetLimiter(Limiter::band());
    auto loaded = engine.LoadBandSoundfont(path, progress);
    if (!loaded.ok())
        result.warning = loaded.error().text();
    else if (!*loaded)
        result.pluginOwnsSound = true;
    else
        result.loaded = path;
    return result;
}

BandSoundResult loadDefaultSoundFont(AudioPlayer& engine,
                                     const std::function<void(double)>& progress)
{
    // An empty preferred makes the system General MIDI SoundFont the only candidate.
    BandSoundResult result = BandSoundLoader::load(engine, "", progress);
    if (!result.loaded.empty() || result.pluginOwnsSound)
        return result;
    // The fallback below uses LoadSoundfontBytes rather than the override-aware LoadBandSoundfont,
    // so the override is checked here to leave the plugin's SoundFont in place.
    if (engine.IsPluginOverride()) {
        result.pluginOwnsSound = true;
        return result;
    }
    // A failed built-in load overwrites any warning from the system SoundFont, and loaded stays
    // empty either way.
    if (auto status = engine.LoadSoundfontBytes(builtinSoundFont()); !status.ok())
        result.warning = status.error().text();
    // Reported even when the load failed, so a progress display always reaches its end.
    if (progress)
        progress(1.0);
    return result;
}

BandSoundLoader::BandSoundLoader(AudioPlayer& engine, std::string preferred,
                                 std::function<void(const BandSoundResult&)> done)
    : thread_([&engine, preferred = std::move(preferred), done = std::move(done)] {
          // No progress is reported, and done runs on this loader thread, not on the constructing
          // one.
          const BandSoundResult result = load(engine, preferred);
          if (done)
              done(result);
      })
{
}

BandSoundLoader::~BandSoundLoader()
{
    if (thread_.joinable())
        thread_.join();
}

} // namespace corvanta::audio
