#include "plugin/sound_engine.h"

#include "audio/audio_player.h"

namespace corvanta::plugin {

core::Status audioPlayerEngine::LoadSoundfont(const std::string& path)
{
    return player_.LoadSoundfont(path);
}

core::Result<std::int64_t> audioPlayerEngine::LoadWAV(const std::string& path)
{
    return player_.LoadWAV(path);
}

void audioPlayerEngine::PlayNote(int note, double velocity, std::int64_t durationMs)
{
    player_.PlayNote(note, velocity, durationMs);
}

void audioPlayerEngine::PlayWAV(std::int64_t sampleID, double gain, double semitones)
{
    player_.PlayWAV(sampleID, gain, semitones);
}

void audioPlayerEngine::StopAllNotes()
{
    player_.StopAllNotes();
}

void audioPlayerEngine::SetPluginOverride(bool on)
{
    player_.SetPluginOverride(on);
}

} // namespace corvanta::plugin
