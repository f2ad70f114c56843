#pragma once

#include "song/gp/byte_reader.h"
#include "song/song.h"
#include "song/song_limits.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corvanta::song::gp {

enum class GpVersion { GP3, GP4, GP5 };

struct GpFormat
{
    GpVersion version = GpVersion::GP5;
    // GP5 files written by version 5.1 and later carry a few more bytes in some records.
    bool layout510 = false;

    bool operator==(const GpFormat&) const = default;
};

// Where the song block begins: after the length byte and the 30 bytes of the version text.
inline constexpr std::size_t kSongBlockOffset = 31;

// Reads a binary GP3/GP4/GP5 score in one forward pass. Once the version is known it never
// fails: missing bytes read as zero, counts outside their limits end the read early, and
// whatever the model does not keep is skipped by its length.
class GpReader
{
public:
    GpReader(std::span<const std::uint8_t> data, GpFormat format);

    // The whole song, starting at the song block. The caller fills in the defaults for an empty
    // title and a song without tracks.
    Song parseGPSong();

    // Bytes consumed so far; after parseGPSong, where the reading stopped.
    std::size_t position() const { return in_.position(); }

    // After parseGPSong: the number of the first measure whose data the file does not hold
    // whole (1 when the file ends before the measures), or 0 when it read to the end.
    std::int64_t firstMissingMeasure() const { return firstMissingMeasure_; }

    // After parseGPSong: exceeded when the song would have grown past what the file can hold.
    const ReadBudget& budget() const { return budget_; }

private:
    struct MeasureHeader
    {
        std::int64_t numerator = 4;
        std::int64_t denominator = 4;
        std::string direction;
        std::string keySig;
        // The key in force: keySig, or the previous header's key when this one states none.
        std::string key;
        bool repeatOpen = false;
        std::int64_t repeatClose = 0;
        std::int64_t repeatAlternative = 0;
        std::vector<DirectionMark> directions;
    };

    // Fret of the latest note on each string of one track (index = string number), which a
    // tied note continues.
    using StringFrets = std::array<std::int64_t, 8>;

    // One entry of the song's table of 64 MIDI channels (4 ports of 16).
    struct MidiChannel
    {
        std::int64_t program = 0;
        std::int64_t volume = 0;
        std::int64_t balance = 0;
    };
    static constexpr std::size_t kMidiChannels = 64;

    bool isGP3() const { return format_.version == GpVersion::GP3; }
    bool isGP5() const { return format_.version == GpVersion::GP5; }

    // Strings.
    std::string readIntByteSizeString();
    void skipIntByteSizeString();
    std::string readByteSizeStringPadded(std::size_t width);

    // Song block.
    void parseSongInfo(Song& song);
    void skipNotice();
    void skipLyrics();
    void skipPageSetupGP5();
    std::int64_t parseTempoAndKey();
    void parseMidiChannels();
    // The instrument of a track from its flags and the channel table entry it names.
    TrackInstrument trackInstrument(std::uint8_t flags, std::int64_t port, std::int64_t channel,
                                    std::int64_t bank) const;
    // GP5: the measure numbers of the 19 navigation signs, kept until the headers are read.
    void parseDirectionTable();
    void applyDirectionTable(std::vector<MeasureHeader>& headers) const;

    // Measure headers and tracks.
    std::vector<MeasureHeader> parseMeasureHeaders(std::int64_t count);
    MeasureHeader parseMeasureHeader(const MeasureHeader* previous);
    std::int64_t endingsFromNumber(std::int64_t number);
    std::vector<Track> parseTracks(std::int64_t count);
    Track parseTrack();

    // Measures, beats and notes.
    void parseMeasures(const std::vector<MeasureHeader>& headers, std::vector<Track>& tracks);
    void parseVoice(std::vector<BeatData>& beats, StringFrets& frets);
    void skipVoice();
    void parseBeat(BeatData& beat, StringFrets& frets, bool keepNotes = true);
    std::int64_t parseDuration(std::uint8_t beatFlags);
    // Reads a chord diagram and returns its name (empty when it has none).
    std::string parseChord();
    void parseBeatEffects(BeatData& beat);
    // Reads a mix table; a tempo it sets joins the song's tempo changes at the current beat.
    void parseMixTable();
    void parseNote(NoteData& note, std::int64_t string, StringFrets& frets);
    void parseNoteEffects(NoteData& note);
    void parseNoteEffectsGP3(NoteData& note);
    GraceNoteData parseGraceNote();
    std::int64_t parseSlide(std::uint8_t code) const;
    BendEnvelope parseBendEnvelope();

    ByteReader in_;
    GpFormat format_;
    // Endings already claimed since the last repeat start (GP3/GP4 store ending numbers).
    std::int64_t claimedEndings_ = 0;
    // 1-based measure of each direction kind, or 0 (GP5 only).
    std::array<std::int64_t, kDirectionKinds> directionMeasures_{};
    // Where the beat being read starts: its measure and its tick within the voice.
    std::int64_t measureIndex_ = 0;
    std::int64_t beatTick_ = 0;
    std::vector<TempoChange> tempoChanges_;
    std::array<MidiChannel, kMidiChannels> midiChannels_{};
    std::int64_t firstMissingMeasure_ = 0;
    ReadBudget budget_;
    // First chord name met in the kept voice of the measure being read.
    std::string measureChord_;
};

// The version named by the text at the start of the file, or nothing when it names none this
// reader knows. The data must hold at least kSongBlockOffset bytes.
std::optional<GpFormat> detectGpFormat(std::span<const std::uint8_t> data);

// Name of a key signature: the number of sharps (positive) or flats (negative) and the mode.
std::string keySignatureName(std::int64_t key, std::int64_t mode);

} // namespace corvanta::song::gp
