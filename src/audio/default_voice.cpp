#include "audio/default_voice.h"
#include "audio/note_render.h"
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

// The note carries on a sound already heard (a tie, or a legato slide into it) and is not
// struck. Payloads from the sequencer say whether the tie's first note was heard ("tie_held");
// others, as from plugins, go by the file's tie.
bool carriesOn(const core::EventMap& m)
{
    const bool tie =
        core::find(m, "tie_held") != nullptr ? boolOf(m, "tie_held") : boolOf(m, "tie_destination");
    return tie || boolOf(m, "slide_destination");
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

// The note's length in milliseconds, shortened or stretched by the effect. The sequencer says
// how long the note sounds at the tempo that plays, ties included ("sounding_ns"); without it
// (a plugin's payload) the beat's length at the song's tempo is taken, doubled for a tie.
std::int64_t lengthFor(const NoteFlags& f, const core::EventMap& payload, std::int64_t tempo)
{
    std::int64_t r = 0;
    bool tiesIncluded = false;
    if (const std::int64_t sounding = intOf(payload, "sounding_ns"); sounding > 0) {
        r = (sounding + 500'000) / 1'000'000;
        tiesIncluded = true;
    } else {
        const std::int64_t durationTicks = intOf(payload, "duration");
        const double d = durationTicks <= 0 ? 960.0 : static_cast<double>(durationTicks);
        const double t = tempo <= 0 ? 120.0 : static_cast<double>(tempo);
        r = static_cast<std::int64_t>(d * 60000.0 / (t * 960.0));
    }
    if (f.staccato)
        return std::max<std::int64_t>(r / 4, 30);
    if (f.palmMute)
        return std::max<std::int64_t>(r * 55 / 100, 40);
    if (f.tieOrigin && !tiesIncluded)
        return r * 2;
    if (f.letRing)
        return r * 3;
    return r;
}

} // namespace

std::optional<VoiceNote> voiceNoteFor(const core::EventMap& payload, const core::SongInfo& song)
{
    // A tied continuation is not struck again, nor a note a legato slide runs into.
    if (carriesOn(payload))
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
        note.lengthMs = lengthFor(f, payload, song.Tempo);
    }
    // Harmonics sound an octave up.
    if (f.harmonic >= 1 && f.harmonic <= 4 && pitch + 12 <= 127)
        pitch += 12;
    note.pitch = static_cast<int>(std::min<std::int64_t>(pitch, 1 << 20));
    return note;
}

namespace {

// Fifty steps of a bend value make a semitone.
constexpr double kBendUnitsPerSemitone = 50.0;
constexpr double kCurveLength = 60.0;

std::int64_t intOr(const core::EventMap& m, std::string_view key, std::int64_t fallback)
{
    const core::Value* v = core::find(m, key);
    return v != nullptr && v->isInt() ? v->asInt() : fallback;
}

// Slides into or out of the note, in semitones over a part of it.
std::vector<PitchPoint> slideCurve(std::int64_t slide)
{
    switch (slide) {
    case 3: // in from below
        return {{0.0, -2.0}, {0.15, 0.0}};
    case 4: // in from above
        return {{0.0, 2.0}, {0.15, 0.0}};
    case 5: // out downwards
        return {{0.6, 0.0}, {1.0, -5.0}};
    case 6: // out upwards
        return {{0.6, 0.0}, {1.0, 5.0}};
    default:
        return {};
    }
}

// A slide to the next note (shift or legato): the pitch glides over the end of each part of
// the sound to the note it goes to, from the sequencer's "glide" points (nanoseconds from the
// start, semitones from the struck pitch) placed on a note of `lengthMs`. Empty without points.
constexpr double kGlideShare = 0.4;
constexpr double kLongestGlideNs = 150e6;

std::vector<PitchPoint> glideCurve(const core::EventMap& payload, std::int64_t lengthMs)
{
    std::vector<PitchPoint> out;
    const core::Value* glide = core::find(payload, "glide");
    if (glide == nullptr || !glide->isList() || lengthMs <= 0)
        return out;
    const double total = static_cast<double>(lengthMs) * 1e6;
    double fromNs = 0.0;
    double semis = 0.0;
    for (const core::EventMap& p : glide->asList()) {
        const double at = static_cast<double>(intOf(p, "at_ns"));
        const double to = std::clamp(static_cast<double>(intOf(p, "semitones")), -48.0, 48.0);
        if (at < fromNs || at <= 0.0)
            break;
        const double start = at - std::min((at - fromNs) * kGlideShare, kLongestGlideNs);
        out.push_back({start / total, semis});
        out.push_back({at / total, to});
        fromNs = at;
        semis = to;
    }
    return out;
}

// The positions of `curve` squeezed into the first `share` of the note.
std::vector<PitchPoint> squeezed(std::vector<PitchPoint> curve, double share)
{
    for (PitchPoint& p : curve)
        p.at *= share;
    return curve;
}

// Two curves played at once: their offsets add up at every point of either.
std::vector<PitchPoint> combine(const std::vector<PitchPoint>& a, const std::vector<PitchPoint>& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    std::vector<double> places;
    for (const auto& p : a)
        places.push_back(p.at);
    for (const auto& p : b)
        places.push_back(p.at);
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    std::vector<PitchPoint> out;
    for (double at : places)
        out.push_back({at, NoteRender::curveAt(a, at) + NoteRender::curveAt(b, at)});
    return out;
}

} // namespace

std::vector<PitchPoint> bendCurve(const core::EventMap& curve)
{
    std::vector<PitchPoint> out;
    const core::Value* points = core::find(curve, "points");
    if (points == nullptr || !points->isList())
        return out;
    for (const core::EventMap& p : points->asList()) {
        const double at =
            std::clamp(static_cast<double>(intOf(p, "position")) / kCurveLength, 0.0, 1.0);
        const double semis = static_cast<double>(intOf(p, "value")) / kBendUnitsPerSemitone;
        out.push_back({at, std::clamp(semis, -48.0, 48.0)});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const PitchPoint& x, const PitchPoint& y) { return x.at < y.at; });
    // A curve that never leaves the struck pitch needs no wheel.
    if (std::all_of(out.begin(), out.end(), [](const PitchPoint& p) { return p.semitones == 0; }))
        out.clear();
    return out;
}

std::optional<NoteRequest> voiceRequestFor(const core::EventMap& payload,
                                           const core::SongInfo& song)
{
    if (boolOf(payload, "muted"))
        return std::nullopt;
    const bool drums = boolOf(payload, "percussion");
    const std::int64_t drum = intOr(payload, "drum", -1);
    std::optional<VoiceNote> base;
    if (drums && drum >= 0 && drum <= 127) {
        // The drum kit strikes the note's drum, whatever string carries it; a harmonic does not
        // move a drum.
        core::EventMap plain = payload;
        plain.insert_or_assign("harmonic", std::int64_t{0});
        base = voiceNoteFor(plain, song);
        if (base)
            base->pitch = static_cast<int>(drum);
        else if (!carriesOn(payload)) {
            // The drum is known even where the kit's strings cannot place it.
            const NoteFlags f = readFlags(plain);
            base = VoiceNote{static_cast<int>(drum), f.deadNote ? 0.35 : velocityFor(f),
                             f.deadNote ? 40 : lengthFor(f, payload, song.Tempo)};
        }
    } else {
        base = voiceNoteFor(payload, song);
    }
    if (!base)
        return std::nullopt;

    NoteRequest r;
    r.key = base->pitch;
    r.velocity = base->velocity;
    r.durationMs = base->lengthMs;
    r.sound.program = static_cast<int>(std::clamp<std::int64_t>(intOf(payload, "program"), 0, 127));
    r.sound.bank = static_cast<int>(std::clamp<std::int64_t>(intOf(payload, "bank"), 0, 16383));
    r.sound.percussion = drums;
    r.sound.volume =
        static_cast<int>(std::clamp<std::int64_t>(intOr(payload, "volume", 100), 0, 127));
    r.sound.pan = static_cast<int>(std::clamp<std::int64_t>(intOr(payload, "pan", 64), 0, 127));
    if (!drums) {
        std::vector<PitchPoint> curve;
        if (const core::Value* bend = core::find(payload, "bend"); bend && bend->isMap())
            curve = bendCurve(bend->asMap());
        if (const core::Value* bar = core::find(payload, "tremolo_bar"); bar && bar->isMap())
            curve = combine(curve, bendCurve(bar->asMap()));
        // A bend belongs to the note's own beat, not to the notes it is tied or slid into.
        const std::int64_t own = intOf(payload, "length_ns");
        const std::int64_t sounding = intOf(payload, "sounding_ns");
        if (own > 0 && sounding > own)
            curve = squeezed(std::move(curve),
                             static_cast<double>(own) / static_cast<double>(sounding));
        // The sequencer's glide to the next note wins; without one (no next note on the string,
        // or a plugin's payload) the written slide is played on its own.
        std::vector<PitchPoint> glide = glideCurve(payload, base->lengthMs);
        curve = combine(curve, glide.empty() ? slideCurve(intOf(payload, "slide_type")) : glide);
        r.pitch = std::move(curve);
        r.vibrato = boolOf(payload, "vibrato");
    }
    r.due = std::chrono::nanoseconds(intOf(payload, "due_ns"));
    return r;
}

void playDefaultVoiceNote(VoiceEngine& engine, const SongInfoFn& currentSong,
                          const core::EventData& payload)
{
    if (engine.IsPluginOverride() || !payload)
        return;
    if (carriesOn(*payload))
        return;
    if (!currentSong)
        return;
    const core::SongInfoPtr song = currentSong();
    if (!song)
        return;
    if (const auto note = voiceRequestFor(*payload, *song))
        engine.PlayVoice(*note);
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
