#pragma once

#include "core/error.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace corvanta::audio {

class SoundFont;
class AudioPlayer;

// Where Debian's General MIDI SoundFont package points its SoundFont.
inline constexpr const char* kSystemGeneralMidiSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";

// The SoundFonts the band tries, in order: the user's choice (when set), the system's General
// MIDI SoundFont. The built-in piano comes after them.
std::vector<std::string> bandSoundFontCandidates(const std::string& preferred);

struct BandFont
{
    std::shared_ptr<SoundFont> font;
    // The file it came from, or "the built-in piano".
    std::string name;
    // Why a SoundFont tried before it was not used; empty when the first one loaded.
    std::string warning;
};

// The band's SoundFont for rendering outside the engine (export): the first candidate that
// loads, else the built-in piano.
BandFont loadBandSoundFont(const std::string& preferred);

// What became of loading the band's SoundFont into the engine.
struct BandSoundResult
{
    // The file now playing the notes; empty when the built-in piano stays (or a plugin's).
    std::string loaded;
    // Why a candidate was not used; empty when the first one loaded.
    std::string warning;
    // A plugin's SoundFont was in charge, so nothing was loaded.
    bool pluginOwnsSound = false;
};

// Loads exactly `path` (the user's choice) into the engine for the band, on the calling thread:
// no other SoundFont is tried, and when it cannot be used the sound heard so far stays and the
// warning says why. `progress` hears the share done (0..1).
BandSoundResult loadChosenSoundFont(AudioPlayer& engine, const std::string& path,
                                    const std::function<void(double)>& progress = {});

// Goes back to the default sound on the calling thread: the system's General MIDI SoundFont,
// else the built-in piano (unless a plugin's SoundFont is in charge).
BandSoundResult loadDefaultSoundFont(AudioPlayer& engine,
                                     const std::function<void(double)>& progress = {});

// Loads the band's SoundFont into the engine on a thread of its own (a General MIDI SoundFont
// takes seconds), turns the band's limiter on, and reports on that thread through `done`. The
// built-in piano keeps playing until the new SoundFont is in place, and stays when none loads.
// Destroying the loader waits for the thread.
class BandSoundLoader
{
public:
    BandSoundLoader(AudioPlayer& engine, std::string preferred,
                    std::function<void(const BandSoundResult&)> done);
    ~BandSoundLoader();
    BandSoundLoader(const BandSoundLoader&) = delete;
    BandSoundLoader& operator=(const BandSoundLoader&) = delete;

    // Runs the load on the calling thread (what the loader's thread does). `progress` hears the
    // share of each candidate done (0..1).
    static BandSoundResult load(AudioPlayer& engine, const std::string& preferred,
                                const std::function<void(double)>& progress = {});

private:
    std::thread thread_;
};

} // namespace corvanta::audio
