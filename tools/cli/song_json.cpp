/*
 * Turns a parsed song into JSON with nlohmann's ordered_json, so keys come out in the order they
 * are set. Helpers for notes, bends, beats, measures, instruments and tracks build nested objects,
 * and songToJson assembles them into one tree for the whole song. writeSongJson writes the same
 * keys in the same order straight to a stream, building ordered_json only for small pieces such as
 * a note, a field or one measure's directions, and can append extra top-level fields. Its field
 * and open lambdas share a first flag that decides where commas go.
 */
#include "cli/song_json.h"

namespace corvanta::cli {

namespace {

using nlohmann::ordered_json;

ordered_json bendToJson(const std::optional<song::BendEnvelope>& bend)
{
    // An absent envelope is written as null rather than left out, so every note and beat object
    // has the same keys.
    if (!bend)
        return nullptr;
    ordered_json points = ordered_json::array();
    for (const auto& p : bend->Points)
        points.push_back({{"Position", p.Position}, {"Value", p.Value}, {"Vibrato", p.Vibrato}});
    return {{"Type", bend->Type}, {"Value", bend->Value}, {"Points", std::move(points)}};
}

ordered_json noteToJson(const song::NoteData& n)
{
    ordered_json j;
    j["String"] = n.String;
    j["Fret"] = n.Fret;
    j["SlideType"] = n.SlideType;
    j["HammerOn"] = n.HammerOn;
    j["PullOff"] = n.PullOff;
    j["Bend"] = bendToJson(n.Bend);
    j["Vibrato"] = n.Vibrato;
    j["Harmonic"] = n.Harmonic;
    j["PalmMute"] = n.PalmMute;
    j["LetRing"] = n.LetRing;
    j["Staccato"] = n.Staccato;
    // Trill and GraceNote likewise become null when absent, otherwise an object of their fields.
    j["Trill"] = n.Trill ? ordered_json{{"Fret", n.Trill->Fret}, {"Duration", n.Trill->Duration}}
                         : ordered_json(nullptr);
    j["TremoloPick"] = n.TremoloPick;
    j["GraceNote"] = n.GraceNote ? ordered_json{{"Fret", n.GraceNote->Fret},
                                                {"Dynamic", n.GraceNote->Dynamic},
                                                {"Duration", n.GraceNote->Duration},
                                                {"OnBeat", n.GraceNote->OnBeat}}
                                 : ordered_json(nullptr);
    j["Tapping"] = n.Tapping;
    j["DeadNote"] = n.DeadNote;
    j["GhostNote"] = n.GhostNote;
    j["TieOrigin"] = n.TieOrigin;
    j["TieDestination"] = n.TieDestination;
    j["AccentuatedNote"] = n.AccentuatedNote;
    j["HeavyAccentuatedNote"] = n.HeavyAccentuatedNote;
    j["Drum"] = n.Drum;
    return j;
}

ordered_json beatToJson(const song::BeatData& b)
{
    ordered_json notes = ordered_json::array();
    for (const auto& n : b.Notes)
        notes.push_back(noteToJson(n));
    ordered_json j;
    j["Notes"] = std::move(notes);
    j["Duration"] = b.Duration;
    j["TremoloBar"] = bendToJson(b.TremoloBar);
    j["StrokeDown"] = b.StrokeDown;
    j["StrokeUp"] = b.StrokeUp;
    j["FadeIn"] = b.FadeIn;
    j["Slap"] = b.Slap;
    j["PickStroke"] = b.PickStroke;
    j["Chord"] = b.Chord;
    return j;
}

ordered_json measureToJson(const song::MeasureData& m)
{
    ordered_json beats = ordered_json::array();
    for (const auto& b : m.Beats)
        beats.push_back(beatToJson(b));
    ordered_json j;
    j["Number"] = m.Number;
    j["Numerator"] = m.Numerator;
    j["Denominator"] = m.Denominator;
    j["Chord"] = m.Chord;
    j["Direction"] = m.Direction;
    j["RepeatOpen"] = m.RepeatOpen;
    j["RepeatClose"] = m.RepeatClose;
    j["RepeatAlternative"] = m.RepeatAlternative;
    j["Beats"] = std::move(beats);
    ordered_json directions = ordered_json::array();
    for (const auto& d : m.Directions)
        directions.push_back({{"Kind", song::directionKindName(d.Kind)}, {"Text", d.Text}});
    j["Directions"] = std::move(directions);
    j["Key"] = m.Key;
    return j;
}

ordered_json instrumentToJson(const song::TrackInstrument& ins)
{
    return ordered_json{{"Program", ins.Program},
                        {"Bank", ins.Bank},
                        {"Percussion", ins.Percussion},
                        {"Volume", ins.Volume},
                        {"Pan", ins.Pan}};
}

ordered_json trackToJson(const song::Track& t)
{
    ordered_json measures = ordered_json::array();
    for (const auto& m : t.Measures)
        measures.push_back(measureToJson(m));
    ordered_json j;
    j["Name"] = t.Name;
    j["Instrument"] = instrumentToJson(t.Instrument);
    j["Tuning"] = t.Tuning;
    j["TuningMIDI"] = t.TuningMIDI;
    j["Measures"] = std::move(measures);
    return j;
}

} // namespace

std::string dumpJson(const ordered_json& j)
{
    // Compact output with indent -1, non-ASCII kept as UTF-8, and invalid UTF-8 in strings
    // replaced with U+FFFD instead of making dump throw.
    return j.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

void writeSongJson(const song::Song& song, std::ostream& out, const ordered_json& extra)
{
    // Writes "name":value, with the comma before every field but the first of its object.
    bool first = true;
    auto field = [&](const char* name, const ordered_json& value) {
        // The key goes through dumpJson as well, so names are quoted and escaped like any string
        // value.
        out << (first ? "" : ",") << dumpJson(ordered_json(name)) << ':' << dumpJson(value);
        first = false;
    };
    // Writes the key and the opening bracket and resets first so the first element inside needs no
    // comma; after closing, the caller sets first to false so the next sibling gets one.
    auto open = [&](const char* name, char bracket) {
        // The name is written unescaped, so only fixed literal keys are passed here.
        out << (first ? "" : ",") << '"' << name << "\":" << bracket;
        first = true;
    };

    out << '{';
    field("Title", song.Title);
    field("Subtitle", song.Subtitle);
    field("Artist", song.Artist);
    field("Album", song.Album);
    field("Tempo", song.Tempo);
    field("TempoText", song.TempoText);
    field("TimeSignature", song.TimeSignature);
    field("KeySignature", song.KeySignature);
    open("Tracks", '[');
    for (std::size_t i = 0; i < song.Tracks.size(); ++i) {
        const song::Track& t = song.Tracks[i];
        // Tracks, measures and beats are separated by their loop index rather than by first, which
        // the fields inside each object reset.
        out << (i ? ",{" : "{");
        first = true;
        field("Name", t.Name);
        field("Instrument", instrumentToJson(t.Instrument));
        field("Tuning", t.Tuning);
        field("TuningMIDI", t.TuningMIDI);
        open("Measures", '[');
        for (std::size_t k = 0; k < t.Measures.size(); ++k) {
            const song::MeasureData& m = t.Measures[k];
            out << (k ? ",{" : "{");
            first = true;
            field("Number", m.Number);
            field("Numerator", m.Numerator);
            field("Denominator", m.Denominator);
            field("Chord", m.Chord);
            field("Direction", m.Direction);
            field("RepeatOpen", m.RepeatOpen);
            field("RepeatClose", m.RepeatClose);
            field("RepeatAlternative", m.RepeatAlternative);
            open("Beats", '[');
            // Beat by beat and note by note: one measure may hold a great many of them.
            for (std::size_t b = 0; b < m.Beats.size(); ++b) {
                const song::BeatData& beat = m.Beats[b];
                // Notes are written before any field, so first is set by hand afterwards to give
                // Duration its leading comma.
                out << (b ? ",{" : "{") << "\"Notes\":[";
                for (std::size_t n = 0; n < beat.Notes.size(); ++n)
                    out << (n ? "," : "") << dumpJson(noteToJson(beat.Notes[n]));
                out << ']';
                first = false;
                field("Duration", beat.Duration);
                field("TremoloBar", bendToJson(beat.TremoloBar));
                field("StrokeDown", beat.StrokeDown);
                field("StrokeUp", beat.StrokeUp);
                field("FadeIn", beat.FadeIn);
                field("Slap", beat.Slap);
                field("PickStroke", beat.PickStroke);
                field("Chord", beat.Chord);
                out << '}';
            }
            out << ']';
            // Back in the measure object after Beats, the next field needs a comma.
            first = false;
            ordered_json directions = ordered_json::array();
            for (const auto& d : m.Directions)
                directions.push_back({{"Kind", song::directionKindName(d.Kind)}, {"Text", d.Text}});
            field("Directions", directions);
            field("Key", m.Key);
            out << '}';
        }
        out << "]}";
    }
    out << ']';
    first = false;
    ordered_json changes = ordered_json::array();
    for (const auto& c : song.TempoChanges)
        changes.push_back({{"Measure", c.Measure}, {"Tick", c.Tick}, {"Tempo", c.Tempo}});
    field("TempoChanges", changes);
    // Extra fields follow TempoChanges in extra's own order; info uses this for road_map and
    // tempo_map.
    for (const auto& [key, value] : extra.items())
        field(key.c_str(), value);
    out << '}';
}

// Builds the whole song in memory with the same key order as writeSongJson, without any extra
// fields.
nlohmann::ordered_json songToJson(const song::Song& song)
{
    ordered_json tracks = ordered_json::array();
    for (const auto& t : song.Tracks)
        tracks.push_back(trackToJson(t));
    ordered_json j;
    j["Title"] = song.Title;
    j["Subtitle"] = song.Subtitle;
    j["Artist"] = song.Artist;
    j["Album"] = song.Album;
    j["Tempo"] = song.Tempo;
    j["TempoText"] = song.TempoText;
    j["TimeSignature"] = song.TimeSignature;
    j["KeySignature"] = song.KeySignature;
    j["Tracks"] = std::move(tracks);
    ordered_json changes = ordered_json::array();
    for (const auto& c : song.TempoChanges)
        changes.push_back({{"Measure", c.Measure}, {"Tick", c.Tick}, {"Tempo", c.Tempo}});
    j["TempoChanges"] = std::move(changes);
    return j;
}

} // namespace corvanta::cli
