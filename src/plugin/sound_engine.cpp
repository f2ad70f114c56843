/*
 * Forwards each SoundEngine call unchanged to the AudioPlayer held by reference, so results,
 * errors and thread guarding are the player's own. The player must outlive the engine.
 */
#include "plugin/sound_engine.h"

#include "audio/audio_player.h"

namespace corvanta::plugin {

core::Status AudioPlayerEngine::LoadSoundfont(const std::string& path)
{
    return player_.LoadSoundfont(path);
}

core::Result<std::int64_t> AudioPlayerEngine::LoadWAV(const std::string& path)
{
    return player_.LoadWAV(path);
}

void AudioPlayerEngine::PlayNote(int note, double velocity, std::int64_t durationMs)
{
    player_.PlayNote(note, velocity, durationMs);
}

void AudioPlayerEngine::PlayWAV(std::int64_t sampleID, double gain, double semitones)
{
    player_.PlayWAV(sampleID, gain, semitones);
}

void AudioPlayerEngine::StopAllNotes()
{
    player_.StopAllNotes();
}

void AudioPlayerEngine::SetPluginOverride(bool on)
{
    player_.SetPluginOverride(on);
}

} // namespace corvanta::plugin
