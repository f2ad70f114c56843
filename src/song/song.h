#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvanta::song {

// Durations are in ticks: 960 to a quarter note.
inline constexpr std::int64_t kTicksPerQuarter = 960;

struct BendPoint
{
    // Place within the note or beat, 0 (start) to 60 (end).
    std::int64_t Position = 0;
    std::int64_t Value = 0;
    std::int64_t Vibrato = 0;

    bool operator==(const BendPoint&) const = default;
};

// A bend curve of a note, or the tremolo-bar curve of a beat.
struct BendEnvelope
{
    std::int64_t Type = 0;
    std::int64_t Value = 0;
    std::vector<BendPoint> Points;

    bool operator==(const BendEnvelope&) const = default;
};

struct TrillData
{
    std::int64_t Fret = 0;
    std::int64_t Duration = 0;

    bool operator==(const TrillData&) const = default;
};

struct GraceNoteData
{
    std::int64_t Fret = 0;
    std::int64_t Dynamic = 0;
    std::int64_t Duration = 0;
    bool OnBeat = false;

    bool operator==(const GraceNoteData&) const = default;
};

struct NoteData
{
    // 1 is the highest string, the first entry of the track's tuning.
    std::int64_t String = 0;
    std::int64_t Fret = 0;
    // 0 none, 1 shift, 2 legato, 3 in from below, 4 in from above, 5 out down, 6 out up.
    std::int64_t SlideType = 0;
    bool HammerOn = false;
    bool PullOff = false;
    std::optional<BendEnvelope> Bend;
    bool Vibrato = false;
    std::int64_t Harmonic = 0;
    bool PalmMute = false;
    bool LetRing = false;
    bool Staccato = false;
    std::optional<TrillData> Trill;
    std::int64_t TremoloPick = 0;
    std::optional<GraceNoteData> GraceNote;
    bool Tapping = false;
    bool DeadNote = false;
    bool GhostNote = false;
    bool TieOrigin = false;
    bool TieDestination = false;
    bool AccentuatedNote = false;
    bool HeavyAccentuatedNote = false;
    // On a percussion track: the General MIDI drum number the note strikes; -1 when the note is
    // not a drum hit.
    std::int64_t Drum = -1;

    bool operator==(const NoteData&) const = default;
};

struct BeatData
{
    // An empty list is a rest.
    std::vector<NoteData> Notes;
    // Ticks; consumers treat 0 or below as 960.
    std::int64_t Duration = 0;
    std::optional<BendEnvelope> TremoloBar;
    std::int64_t StrokeDown = 0;
    std::int64_t StrokeUp = 0;
    bool FadeIn = false;
    // 0 none, 1 slap, 2 pop, 3 tap.
    std::int64_t Slap = 0;
    // 0 none, 1 up, 2 down.
    std::int64_t PickStroke = 0;
    // The chord name written over the beat; empty when the beat names none.
    std::string Chord;

    bool operator==(const BeatData&) const = default;
};

// A navigation sign or instruction written on a measure. The targets come first (where a jump
// may land or the piece may end), then the jumps, each named as a musician reads it.
enum class DirectionKind {
    Coda,
    DoubleCoda,
    Segno,
    SegnoSegno,
    Fine,
    DaCapo,
    DaCapoAlCoda,
    DaCapoAlDoubleCoda,
    DaCapoAlFine,
    DaSegno,
    DaSegnoAlCoda,
    DaSegnoAlDoubleCoda,
    DaSegnoAlFine,
    DaSegnoSegno,
    DaSegnoSegnoAlCoda,
    DaSegnoSegnoAlDoubleCoda,
    DaSegnoSegnoAlFine,
    // "To Coda" and "To Double Coda": where an al-Coda pass leaves for the coda.
    DaCoda,
    DaDoubleCoda,
};

inline constexpr std::size_t kDirectionKinds = 19;

struct DirectionMark
{
    DirectionKind Kind = DirectionKind::Fine;
    // The text shown for it, e.g. "D.S. al Coda".
    std::string Text;

    bool operator==(const DirectionMark&) const = default;
};

// The name of a kind as GPIF files spell it ("DaSegnoAlCoda"), and the kind of such a name.
std::string_view directionKindName(DirectionKind kind);
std::optional<DirectionKind> directionKindFromName(std::string_view name);
// The text a score shows for the kind ("D.S. al Coda").
std::string_view directionKindText(DirectionKind kind);

struct MeasureData
{
    std::int64_t Number = 0;
    std::int64_t Numerator = 0;
    std::int64_t Denominator = 0;
    std::string Chord;
    std::string Direction;
    bool RepeatOpen = false;
    std::int64_t RepeatClose = 0;
    // Bit set of alternative endings: bit 0 is ending 1.
    std::int64_t RepeatAlternative = 0;
    std::vector<BeatData> Beats;
    // Every navigation direction of the measure, in the order the file gives them.
    std::vector<DirectionMark> Directions;
    // The key in force at the measure, named as the song's key is ("G major", "F# minor");
    // empty while no measure so far has stated one.
    std::string Key;

    bool operator==(const MeasureData&) const = default;
};

// The sound a track asks for, as General MIDI numbers.
struct TrackInstrument
{
    std::int64_t Program = 0;
    std::int64_t Bank = 0;
    // Played on the drum kit; the notes carry their drum numbers.
    bool Percussion = false;
    // 0 to 127.
    std::int64_t Volume = 100;
    // 0 (left) to 127 (right), 64 the middle.
    std::int64_t Pan = 64;

    bool operator==(const TrackInstrument&) const = default;
};

struct Track
{
    std::string Name;
    std::vector<std::string> Tuning;
    std::vector<std::int64_t> TuningMIDI;
    std::vector<MeasureData> Measures;
    TrackInstrument Instrument;

    bool operator==(const Track&) const = default;
};

// A tempo marking inside the score: from this point on, `Tempo` quarter notes per minute.
struct TempoChange
{
    // 0-based measure index and tick position within that measure.
    std::int64_t Measure = 0;
    std::int64_t Tick = 0;
    double Tempo = 0;

    bool operator==(const TempoChange&) const = default;
};

struct Song
{
    std::string Title;
    std::string Subtitle;
    std::string Artist;
    std::string Album;
    std::int64_t Tempo = 0;
    std::string TempoText;
    std::string TimeSignature;
    std::string KeySignature;
    std::vector<Track> Tracks;
    // The tempo changes of the score in measure and tick order. `Tempo` is the opening tempo; an
    // entry at measure 0, tick 0 overrides it from the first beat on.
    std::vector<TempoChange> TempoChanges;
    // What the reader had to leave out, for the user ("the file ends early: ..."); empty when
    // the file read whole.
    std::string ReadWarning;

    bool operator==(const Song&) const = default;
};

// Songs are never changed after import, so every thread may read one without a lock.
using SongPtr = std::shared_ptr<const Song>;

// Note name of a MIDI number with sharps: 64 is "E4", 0 "C-1". Never fails.
std::string getNoteName(std::int64_t midi);

// The track an importer adds when a file holds none: "Guitar", standard tuning, no measures.
Track defaultTrack();

// The standard six-string guitar tuning, string 1 first.
const std::vector<std::int64_t>& standardTuningMIDI();

// Tempo with 0 or below read as 120.
inline std::int64_t effectiveTempo(std::int64_t tempo)
{
    return tempo > 0 ? tempo : 120;
}

// Beat duration with 0 or below read as a quarter note.
inline std::int64_t effectiveDuration(std::int64_t ticks)
{
    return ticks > 0 ? ticks : 960;
}

} // namespace corvanta::song
