#include "audio/default_voice.h"
#include "core/event_names.h"

#include <algorithm>
#include <string_view>

namespace corvanta::audio {
namespace {

// Missing keys and values of another kind read as 0 / false.
std::int64_t intOf(const core::EventMap& m, std::string_view key)
{
    const core::Value* v = core::find(m, key);
    return v != nullptr && v->isInt() ? v->asInt() : 0;
}

bool boolOf(const core::EventMap& m, std::string_view key)
{
    const core::Value* v = core::find(m, key);
    return v != nullptr && v->isBool() && v->asBool();
}

struct NoteFlags
{
    std::int64_t harmonic = 0;
    std::int64_t slap = 0;
    bool deadNote = false, staccato = false, palmMute = false, letRing = false;
    bool tieOrigin = false, hammerOn = false, pullOff = false, ghostNote = false;
    bool tapping = false, accent = false, heavyAccent = false;
};

NoteFlags readFlags(const core::EventMap& m)
{
    NoteFlags f;
    f.harmonic = intOf(m, "harmonic");
    f.slap = intOf(m, "slap");
    f.deadNote = boolOf(m, "dead_note");
    f.staccato = boolOf(m, "staccato");
    f.palmMute = boolOf(m, "palm_mute");
    f.letRing = boolOf(m, "let_ring");
    f.tieOrigin = boolOf(m, "tie_origin");
    f.hammerOn = boolOf(m, "hammer_on");
    f.pullOff = boolOf(m, "pull_off");
    f.ghostNote = boolOf(m, "ghost_note");
    f.tapping = boolOf(m, "tapping");
    f.accent = boolOf(m, "accentuated_note");
    f.heavyAccent = boolOf(m, "heavy_accentuated_note");
    return f;
}

// The first matching effect decides how hard the string is struck.
double velocityFor(const NoteFlags& f)
{
    if (f.heavyAccent)
        return 0.94;
    if (f.accent)
        return 0.86;
    if (f.ghostNote)
        return 0.43;
    if (f.palmMute)
        return 0.57;
    if (f.hammerOn || f.pullOff)
        return 0.64;
    if (f.tapping)
        return 0.63;
    if (f.slap == 1)
        return 0.88;
    if (f.slap == 2)
        return 0.85;
    return f.harmonic <= 0 ? 0.78 : 0.69;
}

// The beat's length in milliseconds at the song's tempo, shortened or stretched by the effect.
std::int64_t lengthFor(const NoteFlags& f, std::int64_t durationTicks, std::int64_t tempo)
{
    const double d = durationTicks <= 0 ? 960.0 : static_cast<double>(durationTicks);
    const double t = tempo <= 0 ? 120.0 : static_cast<double>(tempo);
    const auto r = static_cast<std::int64_t>(d * 60000.0 / (t * 960.0));
    if (f.staccato)
        return std::max<std::int64_t>(r / 4, 30);
    if (f.palmMute)
        return std::max<std::int64_t>(r * 55 / 100, 40);
    if (f.tieOrigin)
        return r * 2;
    if (f.letRing)
        return r * 3;
    return r;
}

} // namespace

std::optional<VoiceNote> voiceNoteFor(const core::EventMap& payload, const core::SongInfo& song)
{
    // A tied continuation is not struck again.
    if (boolOf(payload, "tie_destination"))
        return std::nullopt;
    const std::int64_t track = intOf(payload, "track");
    const std::int64_t string = intOf(payload, "string");
    const std::int64_t fret = intOf(payload, "fret");
    if (track < 0 || static_cast<std::uint64_t>(track) >= song.TrackTunings.size())
        return std::nullopt;
    const auto& tuning = song.TrackTunings[static_cast<std::size_t>(track)];
    if (string < 1 || static_cast<std::uint64_t>(string) > tuning.size())
        return std::nullopt;
    const std::int64_t base = tuning[static_cast<std::size_t>(string - 1)];
    // Outside this window the sum could overflow; no such note can be played anyway.
    if (fret < -1000000 || fret > 1000000 || base < -1000000 || base > 1000000)
        return std::nullopt;
    std::int64_t pitch = fret + base;
    if (pitch < 0)
        return std::nullopt;

    const NoteFlags f = readFlags(payload);
    VoiceNote note;
    if (f.deadNote) {
        note.velocity = 0.35;
        note.lengthMs = 40;
    } else {
        note.velocity = velocityFor(f);
        note.lengthMs = lengthFor(f, intOf(payload, "duration"), song.Tempo);
    }
    // Harmonics sound an octave up.
    if (f.harmonic >= 1 && f.harmonic <= 4 && pitch + 12 <= 127)
        pitch += 12;
    note.pitch = static_cast<int>(std::min<std::int64_t>(pitch, 1 << 20));
    return note;
}

void playDefaultVoiceNote(VoiceEngine& engine, const SongInfoFn& currentSong,
                          const core::EventData& payload)
{
    if (engine.IsPluginOverride() || !payload)
        return;
    if (boolOf(*payload, "tie_destination"))
        return;
    if (!currentSong)
        return;
    const core::SongInfoPtr song = currentSong();
    if (!song)
        return;
    if (const auto note = voiceNoteFor(*payload, *song))
        engine.PlayNote(note->pitch, note->velocity, note->lengthMs);
}

core::Status InitDefaultPlayback(core::EventBus& bus, VoiceEngine& engine, SongInfoFn currentSong,
                                 std::span<const std::uint8_t> soundFont)
{
    if (!engine.IsPluginOverride()) {
        auto status = engine.LoadSoundfontBytes(soundFont);
        if (!status)
            return status;
    }
    bus.On(core::kNoteEvent,
           [&engine, currentSong = std::move(currentSong)](const core::EventData& data) {
               playDefaultVoiceNote(engine, currentSong, data);
           });
    return {};
}

} // namespace corvanta::audio
