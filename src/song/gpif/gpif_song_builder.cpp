#include "song/gpif/gpif_song_builder.h"

#include "song/gpif/gpif_beat_table.h"
#include "song/gpif/gpif_chord_catalog.h"
#include "song/gpif/gpif_document.h"
#include "song/gpif/gpif_note_table.h"
#include "song/gpif/gpif_text.h"
#include "song/gpif/gpif_values.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <unordered_map>

namespace corvanta::song::gpif {
namespace {

// What every track's measure i shares.
struct MasterBarInfo
{
    std::string direction;
    std::vector<DirectionMark> directions;
    std::string timeSig;
    std::string keySig;
    // The key in force: keySig, or the previous master bar's key when this one has no key.
    std::string key;
    bool repeatOpen = false;
    std::int64_t repeatClose = 0;
    std::int64_t repeatAlternative = 0;
    std::int64_t numerator = 0;
    std::int64_t denominator = 0;
    std::vector<std::string_view> bars;
};

// Everything a track needs besides the document-wide tables.
struct TrackShape
{
    Track track;
    // The drum kit's articulations in file order (elements one after the other): the General
    // MIDI drum each one sounds; -1 where none is given.
    std::vector<std::int64_t> drumOutputs;
    std::size_t firstBar = 0;
    ChordCatalog chords;
};

struct Tables
{
    std::unordered_map<std::string_view, std::string_view> voices;
    std::unordered_map<std::string_view, std::string_view> bars;
    NoteTable notes;
    BeatTable beats;
};

// The shown text (the last direction decides) and every direction whose kind is known.
std::string directionOf(pugi::xml_node directions, std::vector<DirectionMark>& marks)
{
    std::string direction;
    for (pugi::xml_node child : directions.children()) {
        if (child.type() != pugi::node_element)
            continue;
        // Files name the direction in the text of "Target" and "Jump"; an element named after
        // the direction itself is accepted as well.
        const std::string_view word = trim(textOf(child));
        std::string_view name = child.name();
        if (const auto colon = name.find(':'); colon != std::string_view::npos)
            name.remove_prefix(colon + 1);
        if (const auto text = directionText(word); !text.empty())
            direction = text;
        else if (!word.empty())
            direction = word;
        else if (const auto byName = directionText(name); !byName.empty())
            direction = byName;
        else if (!name.empty())
            direction = name;
        auto kind = directionKindFromName(word);
        if (!kind && word.empty())
            kind = directionKindFromName(name);
        if (kind)
            marks.push_back({*kind, std::string(directionKindText(*kind))});
    }
    return direction;
}

MasterBarInfo masterBarInfo(const GpifMasterBar& mb)
{
    MasterBarInfo info;
    info.timeSig = mb.Time;
    info.direction = directionOf(mb.Directions, info.directions);
    info.keySig =
        gp6KeyName(trim(mb.Key.AccidentalCount), trim(mb.Key.TransposeAs), trim(mb.Key.Mode));
    info.repeatOpen = trim(mb.Repeat.Start) == "true";
    if (trim(mb.Repeat.End) == "true") {
        const auto count = parseTrimmedInt(mb.Repeat.Count);
        info.repeatClose = count && *count >= 1 ? *count : 2;
    }
    info.repeatAlternative = alternateEndingBits(mb.AlternateEndings);
    const std::string_view time = mb.Time;
    if (const auto slash = time.find('/'); slash != std::string_view::npos) {
        info.numerator = clampNumerator(parseInt(time.substr(0, slash)).value_or(0));
        info.denominator = clampDenominator(parseInt(time.substr(slash + 1)).value_or(0));
    }
    info.bars = words(mb.Bars);
    return info;
}

// Quarter notes per minute of a tempo automation's value: the number, then the note value it
// counts (1 eighth, 2 quarter, 3 dotted quarter, 4 half, 5 dotted half; quarter when absent).
std::optional<double> automationTempo(std::string_view value)
{
    const auto v = trim(value);
    const auto bpm = parseDecimal(firstWord(v));
    if (!bpm || !(*bpm > 0) || !std::isfinite(*bpm))
        return std::nullopt;
    const auto rest = trim(v.substr(firstWord(v).size()));
    static constexpr double kQuarters[] = {1.0, 0.5, 1.0, 1.5, 2.0, 3.0};
    const auto unit = parseInt(firstWord(rest)).value_or(2);
    const double factor = unit >= 1 && unit <= 5 ? kQuarters[unit] : 1.0;
    return *bpm * factor;
}

// The opening tempo: the first readable tempo automation of the first bar. The label is the
// first non-empty label of any tempo automation. Every readable one goes into the tempo map at
// its bar and its place in the bar.
void applyTempo(const GpifDocument& doc, const std::vector<MasterBarInfo>& infos, Song& song)
{
    song.Tempo = 120;
    bool tempoSet = false;
    for (const GpifAutomation& a : doc.Automation) {
        if (trim(a.Type) != "Tempo")
            continue;
        if (const auto text = trim(a.Text); !text.empty() && song.TempoText.empty())
            song.TempoText = text;
        const auto bar = parseTrimmedInt(a.Bar).value_or(0);
        if (const auto bpm = automationTempo(a.Value);
            bpm && bar >= 0 && static_cast<std::size_t>(bar) < infos.size()) {
            const MasterBarInfo& info = infos[static_cast<std::size_t>(bar)];
            const std::int64_t num = info.numerator > 0 ? info.numerator : 4;
            const std::int64_t den = info.denominator > 0 ? info.denominator : 4;
            const double length = static_cast<double>(num) * 3840.0 / static_cast<double>(den);
            const double fraction =
                std::clamp(parseDecimal(trim(a.Position)).value_or(0.0), 0.0, 1.0);
            song.TempoChanges.push_back(
                {bar, static_cast<std::int64_t>(std::llround(fraction * length)), *bpm});
        }
        if (tempoSet || bar != 0)
            continue;
        if (const auto bpm = truncateDecimal(parseDecimal(firstWord(trim(a.Value))))) {
            song.Tempo = *bpm;
            tempoSet = true;
        }
    }
    std::stable_sort(song.TempoChanges.begin(), song.TempoChanges.end(),
                     [](const TempoChange& a, const TempoChange& b) {
                         return a.Measure != b.Measure ? a.Measure < b.Measure : a.Tick < b.Tick;
                     });
}

// The tuning lives in the first staff's properties (GP7 and later) or, for tracks without
// staves (GP6), in the track's own properties.
std::string_view tuningPitches(pugi::xml_node track)
{
    const pugi::xml_node staff = track.child("Staves").child("Staff");
    const pugi::xml_node props = staff ? staff.child("Properties") : track.child("Properties");
    std::string_view pitches;
    for (pugi::xml_node p : props.children("Property")) {
        if (std::string_view(p.attribute("name").value()) == "Tuning")
            pitches = childText(p, "Pitches");
    }
    return pitches;
}

bool isPercussion(pugi::xml_node track)
{
    return std::string_view(track.child("GeneralMidi").attribute("table").value()) == "Percussion";
}

void setTuning(Track& track, std::vector<std::int64_t> midi)
{
    track.TuningMIDI = std::move(midi);
    track.Tuning.clear();
    for (auto m : track.TuningMIDI)
        track.Tuning.push_back(getNoteName(m));
}

void applyTuning(pugi::xml_node node, Track& track)
{
    auto pitches = words(tuningPitches(node));
    // Pitches run from the lowest string; a tuning longer than any instrument keeps its lowest.
    if (pitches.size() > kMaxTrackStrings)
        pitches.resize(kMaxTrackStrings);
    if (!pitches.empty()) {
        std::vector<std::int64_t> midi;
        for (auto it = pitches.rbegin(); it != pitches.rend(); ++it)
            midi.push_back(parseInt(*it).value_or(0));
        setTuning(track, std::move(midi));
    } else if (isPercussion(node)) {
        // Drum notes are placed so that the fret is the General MIDI number, as in other formats.
        setTuning(track, std::vector<std::int64_t>(6, 0));
    } else {
        setTuning(track, standardTuningMIDI());
    }
}

// A 0..1 mixer setting as a MIDI controller value.
std::int64_t midiLevel(double level)
{
    return std::clamp<std::int64_t>(std::llround(std::clamp(level, 0.0, 1.0) * 127.0), 0, 127);
}

// The sound a GP7 track selects at its start: the one its first "Sound" automation names
// ("path;name;role"), else its first.
pugi::xml_node selectedSound(pugi::xml_node track)
{
    const pugi::xml_node sounds = track.child("Sounds");
    std::string_view wanted;
    std::int64_t wantedBar = std::numeric_limits<std::int64_t>::max();
    for (pugi::xml_node a : track.child("Automations").children("Automation")) {
        if (trim(childText(a, "Type")) != "Sound")
            continue;
        const auto bar = parseTrimmedInt(childText(a, "Bar")).value_or(0);
        if (bar < wantedBar) {
            wantedBar = bar;
            wanted = trim(childText(a, "Value"));
        }
    }
    for (pugi::xml_node sound : sounds.children("Sound")) {
        const std::string key = std::string(trim(childText(sound, "Path"))) + ";" +
                                std::string(trim(childText(sound, "Name"))) + ";" +
                                std::string(trim(childText(sound, "Role")));
        if (!wanted.empty() && key == wanted)
            return sound;
    }
    return sounds.child("Sound");
}

void applyInstrument(pugi::xml_node node, Track& track)
{
    TrackInstrument& ins = track.Instrument;
    const pugi::xml_node gm = node.child("GeneralMidi");
    if (gm) {
        // GP6: the General MIDI settings stand on their own.
        ins.Program =
            std::clamp<std::int64_t>(parseTrimmedInt(childText(gm, "Program")).value_or(0), 0, 127);
        ins.Percussion = isPercussion(node) ||
                         parseTrimmedInt(childText(gm, "PrimaryChannel")).value_or(-1) == 9;
    } else {
        // GP7 and later: the selected sound's MIDI patch; the drum kit by instrument type or
        // by its channel (10, counted from 1).
        const pugi::xml_node midi = selectedSound(node).child("MIDI");
        ins.Program = std::clamp<std::int64_t>(
            parseTrimmedInt(childText(midi, "Program")).value_or(0), 0, 127);
        ins.Bank =
            std::clamp<std::int64_t>(parseTrimmedInt(childText(midi, "MSB")).value_or(0), 0, 127);
        ins.Percussion = trim(childText(node.child("InstrumentSet"), "Type")) == "drumKit" ||
                         parseTrimmedInt(childText(node.child("MidiConnection"), "PrimaryChannel"))
                                 .value_or(-1) == 9;
    }
    // The mixer strip: pan is its twelfth parameter, volume its thirteenth (0..1 each).
    const auto params = words(childText(node.child("RSE").child("ChannelStrip"), "Parameters"));
    if (params.size() > 12) {
        if (const auto pan = parseDecimal(params[11]))
            ins.Pan = midiLevel(*pan);
        if (const auto volume = parseDecimal(params[12]))
            ins.Volume = midiLevel(*volume);
    }
}

std::vector<std::int64_t> drumOutputs(pugi::xml_node track)
{
    std::vector<std::int64_t> out;
    for (pugi::xml_node element :
         track.child("InstrumentSet").child("Elements").children("Element")) {
        for (pugi::xml_node a : element.child("Articulations").children("Articulation"))
            out.push_back(parseTrimmedInt(childText(a, "OutputMidiNumber")).value_or(-1));
    }
    return out;
}

std::size_t staffCount(pugi::xml_node track)
{
    std::size_t n = 0;
    for ([[maybe_unused]] pugi::xml_node s : track.child("Staves").children("Staff"))
        ++n;
    return n == 0 ? 1 : n;
}

Tables buildTables(const GpifDocument& doc)
{
    Tables t;
    for (const GpifVoice& v : doc.Voices) {
        if (!v.Beats.empty())
            t.voices.insert_or_assign(trim(v.ID), v.Beats);
    }
    for (const GpifBar& b : doc.Bars)
        t.bars.insert_or_assign(trim(b.ID), b.Voices);
    t.notes = buildNoteTable(doc.Notes);
    t.beats = buildBeatTable(doc.Beats, buildRhythmTable(doc.Rhythms));
    return t;
}

std::int64_t saturatingSub(std::int64_t a, std::int64_t b)
{
    std::int64_t r = 0;
    if (__builtin_sub_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<std::int64_t>::min()
                     : std::numeric_limits<std::int64_t>::max();
    return r;
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b)
{
    std::int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    return r;
}

std::uint64_t distance(std::int64_t a, std::int64_t b)
{
    return a >= b ? static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b)
                  : static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a);
}

// Puts a note written by pitch on the string where it needs the smallest fret that is not
// negative, among the strings the beat leaves free; when none reaches, the closest one.
void placeByPitch(std::int64_t pitch, const Track& track, std::vector<bool>& used, NoteData& n)
{
    const auto& tuning = track.TuningMIDI;
    const bool anyFree = std::find(used.begin() + 1, used.end(), false) != used.end();
    std::size_t best = 0;
    bool bestReaches = false;
    std::uint64_t bestDistance = 0;
    for (std::size_t s = 1; s <= tuning.size(); ++s) {
        if (anyFree && used[s])
            continue;
        const bool reaches = pitch >= tuning[s - 1];
        const std::uint64_t d = distance(pitch, tuning[s - 1]);
        if (best == 0 || (reaches && !bestReaches) ||
            (reaches == bestReaches && d < bestDistance)) {
            best = s;
            bestReaches = reaches;
            bestDistance = d;
        }
    }
    if (best == 0)
        return;
    used[best] = true;
    n.String = static_cast<std::int64_t>(best);
    n.Fret = saturatingSub(pitch, tuning[best - 1]);
}

// The sounding pitch of a placed note, to turn a trill's pitch into a fret.
std::optional<std::int64_t> notePitch(const NoteEntry& e, const NoteData& n, const Track& track)
{
    if (e.Midi)
        return e.Midi;
    if (e.Pitch)
        return e.Pitch;
    if (n.String >= 1 && static_cast<std::size_t>(n.String) <= track.TuningMIDI.size())
        return saturatingAdd(track.TuningMIDI[static_cast<std::size_t>(n.String - 1)], n.Fret);
    return std::nullopt;
}

class TrackAssembler
{
public:
    TrackAssembler(const Tables& tables, TrackShape& shape, ReadBudget& budget)
        : tables_(tables), shape_(shape), budget_(budget),
          strings_(static_cast<std::int64_t>(shape.track.TuningMIDI.size()))
    {
    }

    MeasureData measure(std::size_t index, const MasterBarInfo& info)
    {
        MeasureData m;
        m.Number = static_cast<std::int64_t>(index) + 1;
        m.Numerator = info.numerator;
        m.Denominator = info.denominator;
        m.Direction = info.direction;
        m.Directions = info.directions;
        m.RepeatOpen = info.repeatOpen;
        m.RepeatClose = info.repeatClose;
        m.RepeatAlternative = info.repeatAlternative;
        m.Key = info.key;
        if (shape_.firstBar < info.bars.size()) {
            forEachBeatOfFirstVoice(info.bars[shape_.firstBar],
                                    [&](std::string_view beatID) { addBeat(beatID, m); });
        }
        return m;
    }

    // Legato pairs name only their first note; the direction comes from the next note on the
    // same string, wherever it is in the track.
    void resolveLegato(std::vector<MeasureData>& measures)
    {
        std::vector<std::optional<std::int64_t>> nextFret(static_cast<std::size_t>(strings_) + 1);
        std::size_t flag = hopo_.size();
        for (auto m = measures.rbegin(); m != measures.rend(); ++m) {
            for (auto b = m->Beats.rbegin(); b != m->Beats.rend(); ++b) {
                for (auto n = b->Notes.rbegin(); n != b->Notes.rend(); ++n) {
                    --flag;
                    if (n->String < 1 || n->String > strings_)
                        continue;
                    auto& next = nextFret[static_cast<std::size_t>(n->String)];
                    if (hopo_[flag]) {
                        if (next && *next < n->Fret)
                            n->PullOff = true;
                        else
                            n->HammerOn = true;
                    }
                    next = n->Fret;
                }
            }
        }
    }

private:
    template <typename F> void forEachBeatOfFirstVoice(std::string_view barID, F&& f)
    {
        const auto bar = tables_.bars.find(barID);
        if (bar == tables_.bars.end())
            return;
        // Voice slots are positional: "-1" in the first slot means the bar has no first voice.
        const auto voice = tables_.voices.find(firstWord(bar->second));
        if (voice == tables_.voices.end())
            return;
        forEachWord(voice->second, f);
    }

    void addBeat(std::string_view beatID, MeasureData& m)
    {
        static const BeatEntry kEmpty;
        const auto found = tables_.beats.find(beatID);
        const BeatEntry& entry = found == tables_.beats.end() ? kEmpty : found->second;
        // Beats and notes may be referenced over and over: the budget counts every use.
        if (!budget_.addBeats(1) || !budget_.addNotes(entry.NoteIDs.size()))
            return;
        std::string chord;
        if (entry.HasChord) {
            if (const auto found = shape_.chords.find(entry.ChordID); found != shape_.chords.end())
                chord = found->second;
        }
        if (m.Chord.empty())
            m.Chord = chord;

        BeatData beat;
        std::vector<bool> hopo;
        addNotes(entry, beat, hopo);
        if (entry.Grace) {
            // A grace beat takes no time: its notes, and a chord it names, wait for the next
            // beat that does.
            for (const NoteData& n : beat.Notes)
                pending_.push_back(
                    {n.String, {n.Fret, entry.Dynamic, entry.NoteValue, entry.GraceOnBeat}});
            if (pendingChord_.empty())
                pendingChord_ = std::move(chord);
            return;
        }
        beat.Chord = chord.empty() ? std::move(pendingChord_) : std::move(chord);
        pendingChord_.clear();
        beat.Duration = entry.Duration;
        beat.TremoloBar = entry.TremoloBar;
        beat.FadeIn = entry.FadeIn;
        beat.Slap = entry.Slap;
        beat.StrokeDown = entry.StrokeDown;
        beat.StrokeUp = entry.StrokeUp;
        attachGraceNotes(beat);
        hopo_.insert(hopo_.end(), hopo.begin(), hopo.end());
        m.Beats.push_back(std::move(beat));
    }

    // Each waiting grace note ornaments the note on its string; the first grace note before a
    // note wins, and one whose string the beat does not strike is lost with its beat. Each
    // string's notes are taken in order, so the pass stays linear however many notes wait.
    void attachGraceNotes(BeatData& beat)
    {
        if (pending_.empty())
            return;
        std::unordered_map<std::int64_t, std::size_t> next;
        for (const auto& [string, grace] : pending_) {
            std::size_t& i = next.try_emplace(string, 0).first->second;
            while (i < beat.Notes.size() &&
                   (beat.Notes[i].String != string || beat.Notes[i].GraceNote))
                ++i;
            if (i < beat.Notes.size())
                beat.Notes[i++].GraceNote = grace;
        }
        pending_.clear();
    }

    void addNotes(const BeatEntry& entry, BeatData& beat, std::vector<bool>& hopo)
    {
        const Track& track = shape_.track;
        std::vector<bool> used(static_cast<std::size_t>(strings_) + 1, false);
        std::vector<const NoteEntry*> sources;
        const bool drums = track.Instrument.Percussion;
        std::vector<std::int64_t> placeBy;
        for (std::string_view id : entry.NoteIDs) {
            const auto found = tables_.notes.find(id);
            if (found == tables_.notes.end())
                continue;
            const NoteEntry& e = found->second;
            const std::int64_t drum = drums ? drumOf(e) : -1;
            // A note whose fret or string cannot be read stays only when its drum is known.
            if (e.Unplaced && drum < 0)
                continue;
            NoteData& n = beat.Notes.emplace_back(e.Note);
            n.TremoloPick = entry.TremoloPick;
            n.Drum = drum;
            placeBy.push_back(e.Unplaced ? drum : e.Pitch.value_or(-1));
            if (e.Str && !e.Unplaced) {
                n.String = saturatingSub(strings_, *e.Str);
                if (n.String >= 1 && n.String <= strings_)
                    used[static_cast<std::size_t>(n.String)] = true;
            }
            sources.push_back(&e);
        }
        for (std::size_t i = 0; i < sources.size(); ++i) {
            const NoteEntry& e = *sources[i];
            NoteData& n = beat.Notes[i];
            if ((!e.Str || e.Unplaced) && placeBy[i] >= 0)
                placeByPitch(placeBy[i], track, used, n);
            if (e.TrillPitch && n.Trill) {
                if (const auto pitch = notePitch(e, n, track))
                    n.Trill->Fret = saturatingAdd(n.Fret, saturatingSub(*e.TrillPitch, *pitch));
                else
                    n.Trill->Fret = *e.TrillPitch;
            }
            hopo.push_back(e.HopoOrigin);
        }
    }

    // The General MIDI drum of a note on the drum kit: its articulation's output when the kit
    // gives one, else the note's own "Midi" number or pitch, else its fret on the kit's strings
    // (tuned to 0, so the fret is the drum number); -1 when none is in MIDI's range.
    std::int64_t drumOf(const NoteEntry& e) const
    {
        std::int64_t drum = -1;
        const auto& outputs = shape_.drumOutputs;
        if (e.Articulation && *e.Articulation >= 0 &&
            static_cast<std::size_t>(*e.Articulation) < outputs.size())
            drum = outputs[static_cast<std::size_t>(*e.Articulation)];
        if (drum < 0 || drum > 127)
            drum = e.Midi.value_or(e.Pitch.value_or(-1));
        if ((drum < 0 || drum > 127) && e.Str && !e.Unplaced) {
            const std::int64_t s = saturatingSub(strings_, *e.Str);
            if (s >= 1 && s <= strings_)
                drum = saturatingAdd(shape_.track.TuningMIDI[static_cast<std::size_t>(s - 1)],
                                     e.Note.Fret);
        }
        return drum >= 0 && drum <= 127 ? drum : -1;
    }

    const Tables& tables_;
    TrackShape& shape_;
    ReadBudget& budget_;
    std::int64_t strings_;
    // One flag per note added, in track order: the note starts a legato pair.
    std::vector<bool> hopo_;
    // Grace notes read but not yet attached, with the string each belongs to.
    std::vector<std::pair<std::int64_t, GraceNoteData>> pending_;
    // The chord a grace beat names, for the beat it ornaments.
    std::string pendingChord_;
};

std::vector<TrackShape> trackShapes(const GpifDocument& doc)
{
    std::vector<TrackShape> shapes;
    std::size_t bar = 0;
    for (std::size_t t = 0; t < doc.Tracks.size(); ++t) {
        const GpifTrack& gt = doc.Tracks[t];
        TrackShape s;
        s.track.Name = trim(gt.Name);
        if (s.track.Name.empty())
            s.track.Name = "Track " + std::to_string(t + 1);
        applyTuning(gt.Node, s.track);
        applyInstrument(gt.Node, s.track);
        if (s.track.Instrument.Percussion)
            s.drumOutputs = drumOutputs(gt.Node);
        s.firstBar = bar;
        s.chords = buildGP6ChordCatalog(gt.Node);
        // A track's staves take consecutive entries of each master bar's bar list.
        bar += staffCount(gt.Node);
        shapes.push_back(std::move(s));
    }
    return shapes;
}

} // namespace

core::Result<Song> buildSong(const GpifDocument& doc, ReadBudget& budget)
{
    Song song;
    song.Title = trim(doc.Score.Title);
    if (song.Title.empty())
        song.Title = "Untitled";
    song.Subtitle = trim(doc.Score.SubTitle);
    song.Artist = trim(doc.Score.Artist);
    song.Album = trim(doc.Score.Album);
    std::vector<MasterBarInfo> infos;
    infos.reserve(doc.MasterBars.size());
    for (const GpifMasterBar& mb : doc.MasterBars) {
        infos.push_back(masterBarInfo(mb));
        // A master bar without a key keeps the one before; a key no name fits is unknown.
        MasterBarInfo& info = infos.back();
        info.key = info.keySig;
        if (trim(mb.Key.AccidentalCount).empty() && infos.size() > 1)
            info.key = infos[infos.size() - 2].key;
    }
    applyTempo(doc, infos, song);
    if (!infos.empty())
        song.TimeSignature = infos.front().timeSig;
    for (const MasterBarInfo& info : infos) {
        if (!info.keySig.empty()) {
            song.KeySignature = info.keySig;
            break;
        }
    }

    // Every track has a measure per master bar: check the product before building any.
    if (!budget.addMeasures(static_cast<std::uint64_t>(infos.size()) *
                            std::max<std::uint64_t>(doc.Tracks.size(), 1)))
        return core::Error(budget.what());
    const Tables tables = buildTables(doc);
    std::vector<TrackShape> shapes = trackShapes(doc);
    for (TrackShape& shape : shapes) {
        TrackAssembler assembler(tables, shape, budget);
        std::vector<MeasureData> measures;
        measures.reserve(infos.size());
        for (std::size_t i = 0; i < infos.size() && !budget.exceeded(); ++i)
            measures.push_back(assembler.measure(i, infos[i]));
        if (budget.exceeded())
            return core::Error(budget.what());
        assembler.resolveLegato(measures);
        shape.track.Measures = std::move(measures);
        song.Tracks.push_back(std::move(shape.track));
    }
    if (song.Tracks.empty())
        song.Tracks.push_back(defaultTrack());
    return song;
}

} // namespace corvanta::song::gpif
