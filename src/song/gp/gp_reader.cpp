#include "song/gp/gp_reader.h"

#include "song/gp/text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string_view>
#include <utility>

namespace corvanta::song::gp {

namespace {

constexpr std::int64_t kMaxMeasures = 2000;
constexpr std::int64_t kMaxTracks = 100;
constexpr std::int64_t kMinTempo = 30;
constexpr std::int64_t kMaxTempo = 500;
constexpr std::int64_t kDefaultTempo = 120;
constexpr std::int64_t kMaxNoticeLines = 256;
constexpr std::int64_t kMaxStrings = 7;
constexpr std::int64_t kDefaultStrings = 6;
constexpr std::int64_t kMaxBeatsPerVoice = 1024;
constexpr std::int64_t kMaxBendPoints = 64;
constexpr std::uint32_t kMaxStringSize = 65536;

// Sizes of records the model does not keep.
constexpr std::size_t kMasterReverbSize = 4;
constexpr std::size_t kMasterRseSize = 19;
constexpr std::size_t kPageSetupSize = 30;
constexpr int kPageSetupStrings = 10;
constexpr std::size_t kMarkerColourSize = 4;
constexpr std::size_t kBeamGroupsSize = 4;
constexpr std::size_t kTrackNameWidth = 40;
constexpr std::size_t kTrackRestGp500 = 45;
constexpr std::size_t kTrackRestGp510 = 49;
// Where the MIDI bank sits in the GP5 track block: after a display-flags short and the
// auto-accentuation byte.
constexpr std::size_t kTrackBankOffset = 3;
// Track flag of a drum track; channel 10 (counted from 1) is General MIDI's drum channel too.
constexpr std::uint8_t kTrackDrums = 0x01;
constexpr std::int64_t kDrumChannel = 10;
constexpr std::size_t kChordNewGp3 = 124;
constexpr std::size_t kChordNewGp4 = 106;
constexpr std::size_t kChordGp5 = 107;
constexpr std::size_t kMixRseInstrumentSize = 16;
constexpr int kMixValues = 6;

// Measure header flags.
constexpr std::uint8_t kHeaderNumerator = 0x01;
constexpr std::uint8_t kHeaderDenominator = 0x02;
constexpr std::uint8_t kHeaderRepeatOpen = 0x04;
constexpr std::uint8_t kHeaderRepeatClose = 0x08;
constexpr std::uint8_t kHeaderEnding = 0x10;
constexpr std::uint8_t kHeaderMarker = 0x20;
constexpr std::uint8_t kHeaderKey = 0x40;

// Beat flags.
constexpr std::uint8_t kBeatDotted = 0x01;
constexpr std::uint8_t kBeatChord = 0x02;
constexpr std::uint8_t kBeatText = 0x04;
constexpr std::uint8_t kBeatEffects = 0x08;
constexpr std::uint8_t kBeatMixTable = 0x10;
constexpr std::uint8_t kBeatTuplet = 0x20;
constexpr std::uint8_t kBeatStatus = 0x40;
constexpr std::uint8_t kStatusRest = 2;

// Note flags.
constexpr std::uint8_t kNoteOwnDuration = 0x01;
constexpr std::uint8_t kNoteHeavyAccent = 0x02;
constexpr std::uint8_t kNoteGhost = 0x04;
constexpr std::uint8_t kNoteEffects = 0x08;
constexpr std::uint8_t kNoteDynamic = 0x10;
constexpr std::uint8_t kNoteTypeAndFret = 0x20;
constexpr std::uint8_t kNoteAccent = 0x40;
constexpr std::uint8_t kNoteFingering = 0x80;
constexpr std::uint8_t kNoteTied = 2;
constexpr std::uint8_t kNoteDead = 3;

std::int64_t tupletDivisor(std::int32_t tuplet)
{
    switch (tuplet) {
    case 3:
        return 2;
    case 5:
    case 6:
    case 7:
        return 4;
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
        return 8;
    default:
        return 0;
    }
}

// Number of notes a beat's string bits announce (bits 0x40 to 0x01).
std::size_t noteCount(std::uint8_t stringBits)
{
    static constexpr auto kCounts = [] {
        std::array<std::uint8_t, 128> counts{};
        for (std::size_t i = 0; i < counts.size(); ++i)
            counts[i] = static_cast<std::uint8_t>(std::popcount(i));
        return counts;
    }();
    return kCounts[stringBits & 0x7F];
}

std::int64_t baseDuration(std::int8_t code)
{
    if (code < -2 || code > 4)
        return kTicksPerQuarter;
    // -2 is a whole note (4 quarters); each step up halves the value.
    return code <= 0 ? kTicksPerQuarter << -code : kTicksPerQuarter >> code;
}

bool textAt(std::span<const std::uint8_t> data, std::size_t offset, std::string_view text)
{
    if (data.size() < offset + text.size())
        return false;
    return std::equal(text.begin(), text.end(), data.begin() + static_cast<std::ptrdiff_t>(offset),
                      [](char t, std::uint8_t b) { return static_cast<std::uint8_t>(t) == b; });
}

// These files mark only the note a tie ends on. The note it continues gets its mark too, so
// that whoever follows the track sees the note held from its start.
void linkTies(Track& track)
{
    std::array<NoteData*, 8> last{};
    for (MeasureData& m : track.Measures) {
        for (BeatData& b : m.Beats) {
            for (NoteData& n : b.Notes) {
                if (n.String < 1 || n.String >= static_cast<std::int64_t>(last.size()))
                    continue;
                NoteData*& previous = last[static_cast<std::size_t>(n.String)];
                if (n.TieDestination && previous)
                    previous->TieOrigin = true;
                previous = &n;
            }
        }
    }
}

} // namespace

std::optional<GpFormat> detectGpFormat(std::span<const std::uint8_t> data)
{
    if (data.size() < kSongBlockOffset)
        return std::nullopt;
    if (textAt(data, 1, "FICHIER GUITAR PRO v3"))
        return GpFormat{GpVersion::GP3, false};
    if (textAt(data, 1, "FICHIER GUITAR PRO v4"))
        return GpFormat{GpVersion::GP4, false};
    if (!textAt(data, 1, "FICHIER GUITAR PRO v5") && !textAt(data, 1, "FICHIER GUITAR PRO L"))
        return std::nullopt;
    const std::string_view head(reinterpret_cast<const char*>(data.data()), kSongBlockOffset);
    return GpFormat{GpVersion::GP5, head.find("5.1") != std::string_view::npos};
}

std::string keySignatureName(std::int64_t key, std::int64_t mode)
{
    static constexpr const char* kNames[14] = {"C",  "G",  "D",  "A",  "E",  "B",  "F#",
                                               "Cb", "Gb", "Db", "Ab", "Eb", "Bb", "F"};
    const char* name;
    if (key == 7)
        name = "C#"; // seven sharps; seven flats (-7) is Cb
    else if (key >= 0 && key <= 13)
        name = kNames[key];
    else if (key >= -7 && key <= -1)
        name = kNames[14 + key];
    else
        name = kNames[13];
    return std::string(name) + (mode == 1 ? " minor" : " major");
}

GpReader::GpReader(std::span<const std::uint8_t> data, GpFormat format)
    : in_(data, kSongBlockOffset), format_(format), budget_(data.size())
{
}

// --- Strings ---------------------------------------------------------------------------------

std::string GpReader::readIntByteSizeString()
{
    const auto size = static_cast<std::uint32_t>(in_.integer());
    if (size < 1 || size > kMaxStringSize)
        return {};
    const std::size_t length = in_.byte();
    const std::string_view field = in_.field(size - 1);
    return cleanString(field.substr(0, std::min<std::size_t>(length, field.size())));
}

void GpReader::skipIntByteSizeString()
{
    const auto size = static_cast<std::uint32_t>(in_.integer());
    if (size < 1 || size > kMaxStringSize)
        return;
    in_.skip(1);
    in_.field(size - 1);
}

std::string GpReader::readByteSizeStringPadded(std::size_t width)
{
    const std::size_t length = in_.byte();
    const std::string_view field = in_.field(width);
    return cleanString(field.substr(0, std::min(length, field.size())));
}

// --- Song block ------------------------------------------------------------------------------

Song GpReader::parseGPSong()
{
    Song song;
    parseSongInfo(song);
    song.Tempo = parseTempoAndKey();
    parseMidiChannels();
    if (isGP5()) {
        parseDirectionTable();
        in_.skip(kMasterReverbSize);
    }

    const std::int64_t measureCount = in_.integer();
    const std::int64_t trackCount = in_.integer();
    if (measureCount < 1 || measureCount > kMaxMeasures || trackCount < 1 ||
        trackCount > kMaxTracks)
        return song;

    auto headers = parseMeasureHeaders(measureCount);
    applyDirectionTable(headers);
    song.Tracks = parseTracks(trackCount);
    parseMeasures(headers, song.Tracks);
    for (Track& t : song.Tracks)
        linkTies(t);
    // A drum track's fret is the General MIDI number of the drum it strikes.
    for (Track& t : song.Tracks) {
        if (!t.Instrument.Percussion)
            continue;
        for (MeasureData& m : t.Measures)
            for (BeatData& b : m.Beats)
                for (NoteData& n : b.Notes)
                    n.Drum = n.Fret >= 0 && n.Fret <= 127 ? n.Fret : -1;
    }
    // Mix tables of several tracks may set the same change; the first in reading order stays.
    std::stable_sort(tempoChanges_.begin(), tempoChanges_.end(),
                     [](const TempoChange& a, const TempoChange& b) {
                         return a.Measure != b.Measure ? a.Measure < b.Measure : a.Tick < b.Tick;
                     });
    for (const TempoChange& c : tempoChanges_) {
        if (song.TempoChanges.empty() || song.TempoChanges.back().Measure != c.Measure ||
            song.TempoChanges.back().Tick != c.Tick)
            song.TempoChanges.push_back(c);
    }

    song.TimeSignature = std::to_string(headers.front().numerator) + "/" +
                         std::to_string(headers.front().denominator);
    for (const auto& h : headers) {
        if (!h.keySig.empty()) {
            song.KeySignature = h.keySig;
            break;
        }
    }
    return song;
}

void GpReader::parseSongInfo(Song& song)
{
    song.Title = readIntByteSizeString();
    song.Subtitle = readIntByteSizeString();
    song.Artist = readIntByteSizeString();
    song.Album = readIntByteSizeString();
    // Words; GP5 adds music; then copyright, tabbed by and instructions.
    const int skipped = isGP5() ? 5 : 4;
    for (int i = 0; i < skipped; ++i)
        skipIntByteSizeString();
    skipNotice();
}

void GpReader::skipNotice()
{
    const std::int64_t lines = std::min<std::int64_t>(in_.integer(), kMaxNoticeLines);
    for (std::int64_t i = 0; i < lines; ++i)
        skipIntByteSizeString();
}

void GpReader::skipLyrics()
{
    in_.skipInteger(); // the track the lyrics belong to
    for (int line = 0; line < 5; ++line) {
        in_.skipInteger(); // first measure
        const std::int32_t length = in_.integer();
        if (length > 0)
            in_.skip(static_cast<std::size_t>(length));
    }
}

void GpReader::skipPageSetupGP5()
{
    if (format_.layout510)
        in_.skip(kMasterRseSize);
    in_.skip(kPageSetupSize);
    for (int i = 0; i < kPageSetupStrings; ++i)
        skipIntByteSizeString();
}

// Reads the fields from the triplet feel to the octave and returns the clamped tempo.
std::int64_t GpReader::parseTempoAndKey()
{
    if (!isGP5())
        in_.skip(1); // triplet feel
    if (!isGP3())
        skipLyrics();
    if (isGP5()) {
        skipPageSetupGP5();
        skipIntByteSizeString(); // tempo name
    }
    std::int64_t tempo = in_.integer();
    if (isGP5()) {
        if (format_.layout510)
            in_.skip(1);   // hide tempo
        in_.skip(1);       // key
        in_.skipInteger(); // octave
    } else {
        in_.skipInteger(); // key
        if (!isGP3())
            in_.skip(1); // octave
    }
    if (tempo < kMinTempo || tempo > kMaxTempo)
        tempo = kDefaultTempo;
    return tempo;
}

// The table lists, in DirectionKind order, the 1-based measure of each sign or -1.
void GpReader::parseDirectionTable()
{
    for (auto& measure : directionMeasures_) {
        const std::uint8_t lo = in_.byte();
        const std::uint8_t hi = in_.byte();
        measure = static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | hi << 8));
    }
}

void GpReader::applyDirectionTable(std::vector<MeasureHeader>& headers) const
{
    for (std::size_t k = 0; k < directionMeasures_.size(); ++k) {
        const std::int64_t number = directionMeasures_[k];
        if (number < 1 || number > static_cast<std::int64_t>(headers.size()))
            continue;
        const auto kind = static_cast<DirectionKind>(k);
        headers[static_cast<std::size_t>(number - 1)].directions.push_back(
            {kind, std::string(directionKindText(kind))});
    }
}

// --- Measure headers -------------------------------------------------------------------------

std::vector<GpReader::MeasureHeader> GpReader::parseMeasureHeaders(std::int64_t count)
{
    std::vector<MeasureHeader> headers;
    headers.reserve(static_cast<std::size_t>(count));
    claimedEndings_ = 0;
    for (std::int64_t i = 0; i < count; ++i)
        headers.push_back(parseMeasureHeader(headers.empty() ? nullptr : &headers.back()));
    return headers;
}

GpReader::MeasureHeader GpReader::parseMeasureHeader(const MeasureHeader* previous)
{
    MeasureHeader h;
    if (previous) {
        h.numerator = previous->numerator;
        h.denominator = previous->denominator;
    }
    const std::uint8_t flags = in_.byte();
    if (flags & kHeaderNumerator)
        h.numerator = clampNumerator(in_.byte());
    if (flags & kHeaderDenominator)
        h.denominator = clampDenominator(in_.byte());
    h.repeatOpen = (flags & kHeaderRepeatOpen) != 0;
    if (h.repeatOpen)
        claimedEndings_ = 0;
    if (flags & kHeaderRepeatClose) {
        // GP5 stores how often the section is played; GP3/GP4 how often it is repeated.
        h.repeatClose = in_.byte();
        if (!isGP5())
            h.repeatClose += 1;
    }
    // GP3/GP4 store the ending number before the marker.
    if (!isGP5() && (flags & kHeaderEnding))
        h.repeatAlternative = endingsFromNumber(in_.byte());
    if (flags & kHeaderMarker) {
        h.direction = readIntByteSizeString();
        in_.skip(kMarkerColourSize);
    }
    if (flags & kHeaderKey) {
        const std::int8_t key = in_.signedByte();
        const std::uint8_t mode = in_.byte();
        h.keySig = keySignatureName(key, mode);
    }
    // A header states the key only where it changes; the measures between keep the last one.
    h.key = !h.keySig.empty() ? h.keySig : previous ? previous->key : std::string();
    // Flag 0x80 (double bar) carries no data.
    if (isGP5()) {
        if (flags & (kHeaderNumerator | kHeaderDenominator))
            in_.skip(kBeamGroupsSize);
        // GP5 always stores the ending byte, already a set of endings; it counts only when the
        // header announces an ending.
        const std::uint8_t endings = in_.byte();
        if (flags & kHeaderEnding)
            h.repeatAlternative = endings;
        in_.skip(1); // triplet feel
        in_.skip(1); // padding
    }
    return h;
}

// A GP3/GP4 ending number n stands for the endings 1 to n that earlier measures since the last
// repeat start have not taken: a section whose bars say 1, 2, 3 holds one ending each.
std::int64_t GpReader::endingsFromNumber(std::int64_t number)
{
    constexpr std::int64_t kMaxEnding = 62; // keeps the set a positive 64-bit number
    const std::int64_t n = std::min(number, kMaxEnding);
    const std::int64_t upTo = (std::int64_t{1} << n) - 1;
    const std::int64_t endings = upTo & ~claimedEndings_;
    claimedEndings_ |= endings;
    return endings;
}

// --- Tracks ----------------------------------------------------------------------------------

std::vector<Track> GpReader::parseTracks(std::int64_t count)
{
    std::vector<Track> tracks;
    tracks.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i)
        tracks.push_back(parseTrack());
    return tracks;
}

void GpReader::parseMidiChannels()
{
    for (MidiChannel& c : midiChannels_) {
        c.program = in_.integer();
        c.volume = in_.byte();
        c.balance = in_.byte();
        in_.skip(6); // chorus, reverb, phaser, tremolo, two unused bytes
    }
}

namespace {

// Channel volume and balance are stored in steps of 8 (0 to 16) of the MIDI range.
std::int64_t channelLevel(std::int64_t stored)
{
    return std::clamp<std::int64_t>(stored * 8, 0, 127);
}

} // namespace

TrackInstrument GpReader::trackInstrument(std::uint8_t flags, std::int64_t port,
                                          std::int64_t channel, std::int64_t bank) const
{
    TrackInstrument ins;
    ins.Bank = bank;
    ins.Percussion = (flags & kTrackDrums) != 0 || channel == kDrumChannel;
    if (port >= 1 && channel >= 1 && channel <= 16) {
        const auto index = static_cast<std::size_t>((port - 1) * 16 + (channel - 1));
        if (index < midiChannels_.size()) {
            const MidiChannel& c = midiChannels_[index];
            ins.Program = std::clamp<std::int64_t>(c.program, 0, 127);
            ins.Volume = channelLevel(c.volume);
            ins.Pan = channelLevel(c.balance);
        }
    }
    return ins;
}

Track GpReader::parseTrack()
{
    Track t;
    const std::uint8_t flags = in_.byte();
    t.Name = readByteSizeStringPadded(kTrackNameWidth);
    std::int64_t strings = in_.integer();
    std::array<std::int64_t, kMaxStrings> tuning{};
    for (auto& midi : tuning)
        midi = in_.integer();
    const std::int64_t port = in_.integer();
    const std::int64_t channel = in_.integer();
    for (int i = 0; i < 3; ++i)
        in_.skipInteger(); // effect channel, fret count, capo
    in_.skip(4);           // colour
    std::int64_t bank = 0;
    if (isGP5()) {
        const std::string_view block =
            in_.field(format_.layout510 ? kTrackRestGp510 : kTrackRestGp500);
        if (block.size() > kTrackBankOffset)
            bank = static_cast<std::uint8_t>(block[kTrackBankOffset]);
        if (format_.layout510) {
            skipIntByteSizeString(); // RSE effect
            skipIntByteSizeString(); // RSE effect category
        }
    }
    t.Instrument = trackInstrument(flags, port, channel, bank);
    if (strings < 1 || strings > kMaxStrings)
        strings = kDefaultStrings;
    t.TuningMIDI.assign(tuning.begin(), tuning.begin() + strings);
    t.Tuning.reserve(t.TuningMIDI.size());
    for (auto midi : t.TuningMIDI)
        t.Tuning.push_back(getNoteName(midi));
    return t;
}

// --- Measures --------------------------------------------------------------------------------

void GpReader::parseMeasures(const std::vector<MeasureHeader>& headers, std::vector<Track>& tracks)
{
    std::vector<StringFrets> frets(tracks.size(), StringFrets{});
    for (auto& t : tracks)
        t.Measures.reserve(headers.size());
    if (in_.overran())
        firstMissingMeasure_ = 1;

    for (std::size_t i = 0; i < headers.size(); ++i) {
        const MeasureHeader& h = headers[i];
        for (std::size_t j = 0; j < tracks.size(); ++j) {
            if (budget_.exceeded())
                return;
            MeasureData& m = tracks[j].Measures.emplace_back();
            m.Number = static_cast<std::int64_t>(i) + 1;
            m.Numerator = h.numerator;
            m.Denominator = h.denominator;
            m.Direction = h.direction;
            m.RepeatOpen = h.repeatOpen;
            m.RepeatClose = h.repeatClose;
            m.RepeatAlternative = h.repeatAlternative;
            m.Directions = h.directions;
            m.Key = h.key;
            measureIndex_ = static_cast<std::int64_t>(i);
            if (isGP5())
                in_.skip(1); // padding
            measureChord_.clear();
            parseVoice(m.Beats, frets[j]);
            m.Chord = measureChord_;
            if (isGP5())
                skipVoice(); // only the first voice is kept
            if (in_.overran() && firstMissingMeasure_ == 0)
                firstMissingMeasure_ = m.Number;
        }
    }
}

void GpReader::parseVoice(std::vector<BeatData>& beats, StringFrets& frets)
{
    const std::int64_t count = in_.integer();
    if (count < 1 || count > kMaxBeatsPerVoice)
        return;
    if (!budget_.addBeats(static_cast<std::uint64_t>(count)))
        return;
    beats.reserve(static_cast<std::size_t>(count));
    beatTick_ = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        BeatData& beat = beats.emplace_back();
        parseBeat(beat, frets);
        beatTick_ += effectiveDuration(beat.Duration);
    }
}

// Reads a voice to stay in step without keeping anything of it.
void GpReader::skipVoice()
{
    const std::int64_t count = in_.integer();
    if (count < 1 || count > kMaxBeatsPerVoice)
        return;
    StringFrets frets{};
    beatTick_ = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        BeatData beat;
        parseBeat(beat, frets, false);
        beatTick_ += effectiveDuration(beat.Duration);
    }
}

void GpReader::parseBeat(BeatData& beat, StringFrets& frets, bool keepNotes)
{
    const std::uint8_t flags = in_.byte();
    const bool rest = (flags & kBeatStatus) && in_.byte() == kStatusRest;
    beat.Duration = parseDuration(flags);
    if (flags & kBeatChord) {
        std::string chord = parseChord();
        // The measure keeps the first chord its kept voice names.
        if (keepNotes && measureChord_.empty())
            measureChord_ = chord;
        if (keepNotes)
            beat.Chord = std::move(chord);
    }
    if (flags & kBeatText)
        skipIntByteSizeString();
    if (flags & kBeatEffects)
        parseBeatEffects(beat);
    if (flags & kBeatMixTable)
        parseMixTable();

    const std::uint8_t stringBits = in_.byte() & 0x7F;
    // A rest keeps no notes, but any note records it has are read to stay in step.
    const bool keep = keepNotes && !rest;
    if (keep && stringBits) {
        budget_.addNotes(noteCount(stringBits));
        beat.Notes.reserve(noteCount(stringBits));
    }
    for (std::int64_t s = 1; s <= kMaxStrings; ++s) {
        if (!(stringBits & (1u << (7 - s))))
            continue;
        if (!keep) {
            NoteData ignored;
            StringFrets ignoredFrets{};
            parseNote(ignored, s, ignoredFrets);
        } else {
            parseNote(beat.Notes.emplace_back(), s, frets);
        }
    }
    if (isGP5()) {
        in_.skip(1);
        // Display flags: the high byte's bit 0x08 announces one more byte.
        if (in_.byte() & 0x08)
            in_.skip(1);
    }
}

std::int64_t GpReader::parseDuration(std::uint8_t beatFlags)
{
    std::int64_t ticks = baseDuration(in_.signedByte());
    // A dot lengthens the base value; the tuplet ratio applies to the dotted length.
    if (beatFlags & kBeatDotted)
        ticks = ticks * 3 / 2;
    if (beatFlags & kBeatTuplet) {
        const std::int32_t tuplet = in_.integer();
        if (const std::int64_t divisor = tupletDivisor(tuplet))
            ticks = ticks * divisor / tuplet;
    }
    return ticks;
}

std::string GpReader::parseChord()
{
    // The name stands after the root, type, extension, bass, tonality and "add" fields:
    // bytes in GP4 and GP5, integers in GP3; then a length byte and a 21-byte field.
    constexpr std::size_t kNameField = 21;
    constexpr std::size_t kBeforeNameGp3 = 25;
    constexpr std::size_t kBeforeNameGp45 = 16;
    if (isGP5() || in_.byte() != 0) {
        if (isGP5())
            in_.skip(1);
        const std::size_t before = isGP3() ? kBeforeNameGp3 : kBeforeNameGp45;
        const std::size_t total = isGP5() ? kChordGp5 - 1 : (isGP3() ? kChordNewGp3 : kChordNewGp4);
        in_.skip(before);
        std::string name = readByteSizeStringPadded(kNameField);
        in_.skip(total - before - 1 - kNameField);
        return name;
    }
    // The old format: a name, the first fret and, when one is given, six fret integers.
    std::string name = readIntByteSizeString();
    if (in_.integer() != 0)
        in_.skip(6 * 4);
    return name;
}

void GpReader::parseBeatEffects(BeatData& beat)
{
    const std::uint8_t flags = in_.byte();
    const std::uint8_t flags2 = isGP3() ? 0 : in_.byte();
    beat.FadeIn = (flags & 0x10) != 0;
    if (flags & 0x20) {
        const std::int8_t technique = in_.signedByte();
        switch (technique) {
        case 1:
            beat.Slap = 3;
            break;
        case 2:
            beat.Slap = 1;
            break;
        case 3:
            beat.Slap = 2;
            break;
        default:
            break;
        }
        if (isGP3()) {
            // GP3 always follows with an integer: for technique 0 the depth of a tremolo-bar
            // dip, which it stores without a curve.
            const std::int32_t depth = in_.integer();
            if (technique == 0)
                beat.TremoloBar = BendEnvelope{0, depth, {}};
        }
    }
    if (flags2 & 0x04)
        beat.TremoloBar = parseBendEnvelope();
    if (flags & 0x40) {
        const std::uint8_t first = in_.byte();
        const std::uint8_t second = in_.byte();
        // GP5 swapped the order of the two stroke speeds.
        beat.StrokeDown = isGP5() ? second : first;
        beat.StrokeUp = isGP5() ? first : second;
    }
    if (flags2 & 0x02) {
        const std::uint8_t pick = in_.byte();
        if (pick & 0x01)
            beat.PickStroke = 1;
        else if (pick & 0x02)
            beat.PickStroke = 2;
    }
}

void GpReader::parseMixTable()
{
    in_.skip(1); // instrument
    if (isGP5())
        in_.skip(kMixRseInstrumentSize);
    // Every value that changes something (0 or more) carries a transition length after the
    // values; only their number matters here.
    std::size_t transitions = 0;
    for (int i = 0; i < kMixValues; ++i)
        transitions += in_.signedByte() >= 0 ? 1 : 0;
    if (isGP5())
        skipIntByteSizeString(); // tempo name
    const std::int32_t tempo = in_.integer();
    // -1 leaves the tempo unchanged; values outside the song tempo's range are not trusted.
    if (tempo >= kMinTempo && tempo <= kMaxTempo)
        tempoChanges_.push_back({measureIndex_, beatTick_, static_cast<double>(tempo)});
    in_.skip(transitions);
    if (tempo >= 0) {
        in_.skip(1);
        if (format_.layout510)
            in_.skip(1); // hide tempo
    }
    if (!isGP3())
        in_.skip(1); // apply-to-all-tracks flags
    if (isGP5()) {
        in_.skip(1); // wah
        if (format_.layout510) {
            skipIntByteSizeString(); // RSE effect
            skipIntByteSizeString(); // RSE effect category
        }
    }
}

// --- Notes -----------------------------------------------------------------------------------

void GpReader::parseNote(NoteData& note, std::int64_t string, StringFrets& frets)
{
    note.String = string;
    const std::uint8_t flags = in_.byte();
    if (!isGP3())
        note.AccentuatedNote = (flags & kNoteAccent) != 0;
    if (isGP5())
        note.HeavyAccentuatedNote = (flags & kNoteHeavyAccent) != 0;
    note.GhostNote = (flags & kNoteGhost) != 0;

    std::uint8_t type = 0;
    if (flags & kNoteTypeAndFret) {
        type = in_.byte();
        note.TieDestination = type == kNoteTied;
        note.DeadNote = type == kNoteDead;
    }
    if (!isGP5() && (flags & kNoteOwnDuration))
        in_.skip(2);
    if (flags & kNoteDynamic)
        in_.skip(1);
    if (flags & kNoteTypeAndFret)
        note.Fret = in_.byte();
    if (flags & kNoteFingering)
        in_.skip(2);
    if (isGP5()) {
        if (flags & kNoteOwnDuration)
            in_.skip(8);
        in_.skip(1);
    }
    if (flags & kNoteEffects)
        parseNoteEffects(note);

    // The fret byte of a tied note is unreliable; it sounds the fret of the note it continues.
    const auto slot = static_cast<std::size_t>(string);
    if (note.TieDestination)
        note.Fret = frets[slot];
    frets[slot] = note.Fret;
}

void GpReader::parseNoteEffects(NoteData& note)
{
    if (isGP3()) {
        parseNoteEffectsGP3(note);
        return;
    }
    const std::uint8_t flags = in_.byte();
    const std::uint8_t flags2 = in_.byte();
    note.HammerOn = (flags & 0x02) != 0;
    note.LetRing = (flags & 0x08) != 0;
    note.Staccato = (flags2 & 0x01) != 0;
    note.PalmMute = (flags2 & 0x02) != 0;
    note.Vibrato = (flags2 & 0x40) != 0;
    if (flags & 0x01)
        note.Bend = parseBendEnvelope();
    if (flags & 0x10) {
        note.GraceNote = parseGraceNote();
        if (isGP5())
            in_.skip(1); // grace flags
    }
    if (flags2 & 0x04) {
        const std::uint8_t speed = in_.byte();
        note.TremoloPick = speed == 1 ? 8 : speed == 3 ? 32 : 16;
    }
    if (flags2 & 0x08)
        note.SlideType = parseSlide(in_.byte());
    if (flags2 & 0x10) {
        note.Harmonic = in_.byte();
        // GP5 artificial harmonics name their pitch, tapped ones their fret.
        if (isGP5() && note.Harmonic == 2)
            in_.skip(3);
        else if (isGP5() && note.Harmonic == 3)
            in_.skip(1);
    }
    if (flags2 & 0x20) {
        TrillData trill;
        trill.Fret = in_.byte();
        trill.Duration = in_.byte();
        note.Trill = trill;
    }
}

void GpReader::parseNoteEffectsGP3(NoteData& note)
{
    const std::uint8_t flags = in_.byte();
    note.HammerOn = (flags & 0x02) != 0;
    if (flags & 0x04)
        note.SlideType = 1;
    note.LetRing = (flags & 0x08) != 0;
    if (flags & 0x01)
        note.Bend = parseBendEnvelope();
    if (flags & 0x10)
        note.GraceNote = parseGraceNote();
}

GraceNoteData GpReader::parseGraceNote()
{
    GraceNoteData g;
    g.Fret = in_.byte();
    g.Dynamic = in_.byte();
    in_.skip(1); // transition
    g.Duration = in_.byte();
    return g;
}

// GP4 stores one signed slide code; GP5 a bit set, of which the first bit in this order wins.
std::int64_t GpReader::parseSlide(std::uint8_t code) const
{
    if (!isGP5()) {
        switch (static_cast<std::int8_t>(code)) {
        case 1:
            return 1;
        case 2:
            return 2;
        case 3:
            return 5;
        case 4:
            return 6;
        case -1:
            return 3;
        case -2:
            return 4;
        default:
            return 0;
        }
    }
    static constexpr std::pair<std::uint8_t, std::int64_t> kBits[] = {
        {0x01, 1}, {0x02, 2}, {0x04, 5}, {0x08, 6}, {0x10, 3}, {0x20, 4}};
    for (const auto& [bit, slide] : kBits)
        if (code & bit)
            return slide;
    return 0;
}

BendEnvelope GpReader::parseBendEnvelope()
{
    BendEnvelope bend;
    bend.Type = in_.byte();
    bend.Value = in_.integer();
    const std::int64_t count = in_.integer();
    if (count < 1 || count > kMaxBendPoints)
        return bend;
    bend.Points.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        BendPoint p;
        p.Position = in_.integer();
        p.Value = in_.integer();
        p.Vibrato = in_.byte();
        bend.Points.push_back(p);
    }
    return bend;
}

} // namespace corvanta::song::gp
