// `corvanta-cli info FILE... [--json]`: a summary of each score, or the whole song model as JSON.

#include "cli/command.h"
#include "cli/song_json.h"
#include "playback/road_map.h"
#include "playback/tempo_map.h"
#include "song/gp_file.h"
#include "song/score_file.h"
#include "song/song_limits.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvanta::cli {

namespace {

// Text for a terminal: control characters (C0, DEL and C1) are left out, so that a title cannot
// move the cursor, change colours or ring the bell.
std::string printable(std::string_view s)
{
    // The output is never longer than the input, so reserving its size is enough; other multi-byte
    // UTF-8 sequences are copied byte by byte.
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        // Tab, newline and every other byte below 0x20 are dropped along with DEL: "a\tb" prints
        // as "ab".
        if (c < 0x20 || c == 0x7F)
            continue;
        // C1 controls U+0080 to U+009F are written as 0xC2 0x80 to 0xC2 0x9F.
        if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) <= 0x9F &&
            static_cast<unsigned char>(s[i + 1]) >= 0x80) {
            // Both bytes of the pair are skipped, so "x\xC2\x85y" becomes "xy"; a lone 0xC2 at the
            // end is kept.
            ++i;
            continue;
        }
        out += s[i];
    }
    return out;
}

std::string joined(const std::vector<std::string>& parts)
{
    // Entries are separated by single spaces, each passed through printable; an empty list gives
    // an empty string.
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty())
            out += ' ';
        out += printable(p);
    }
    return out;
}

// A tempo as a score writes it: whole numbers plain, others with up to two decimals.
std::string tempoText(double bpm)
{
    // The round trip through int64 tests for a whole number: 120.0 prints "120", while 92.5 goes
    // on to snprintf.
    if (bpm == static_cast<double>(static_cast<std::int64_t>(bpm)))
        return std::to_string(static_cast<std::int64_t>(bpm));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", bpm);
    std::string t = buf;
    // Trailing zeros of the two decimals are cut, so "92.50" becomes "92.5".
    while (t.back() == '0')
        t.pop_back();
    return t;
}

// "120 at 1:0, 60 at 2:480": each tempo with its measure (from 1) and tick in that measure.
std::string tempoMapText(const playback::TempoMap& map)
{
    std::string out;
    for (const auto& p : map.points()) {
        if (!out.empty())
            out += ", ";
        out += tempoText(p.bpm) + " at " + std::to_string(p.measure + 1) + ":" +
               std::to_string(p.tick);
    }
    return out;
}

nlohmann::ordered_json roadMapJson(const playback::RoadMap& road)
{
    // Two parallel arrays with one entry per step in play order: measures[i], counted from 1, goes
    // with passes[i] from the same step.
    nlohmann::ordered_json measures = nlohmann::ordered_json::array();
    nlohmann::ordered_json passes = nlohmann::ordered_json::array();
    for (const auto& step : road.steps) {
        measures.push_back(step.measure + 1);
        passes.push_back(step.pass);
    }
    return {
        {"measures", std::move(measures)}, {"passes", std::move(passes)}, {"notes", road.notes}};
}

nlohmann::ordered_json tempoMapJson(const playback::TempoMap& map)
{
    nlohmann::ordered_json points = nlohmann::ordered_json::array();
    for (const auto& p : map.points())
        points.push_back({{"measure", p.measure + 1},
                          {"tick", p.tick},
                          {"tempo", p.bpm == std::floor(p.bpm)
                                        ? nlohmann::ordered_json(static_cast<std::int64_t>(p.bpm))
                                        : nlohmann::ordered_json(p.bpm)}});
    return points;
}

// "program 33, bank 0, volume 100, pan 64", or "drum kit, ..." for a percussion track.
std::string instrumentText(const song::TrackInstrument& ins)
{
    // Percussion tracks leave out program and bank.
    std::string out = ins.Percussion ? std::string("drum kit")
                                     : "program " + std::to_string(ins.Program) + ", bank " +
                                           std::to_string(ins.Bank);
    return out + ", volume " + std::to_string(ins.Volume) + ", pan " + std::to_string(ins.Pan);
}

void printSummary(const std::string& path, const song::Song& s, std::ostream& out)
{
    out << "File: " << printable(path) << "\n"
        << "Title: " << printable(s.Title) << "\n"
        << "Artist: " << printable(s.Artist) << "\n"
        << "Album: " << printable(s.Album) << "\n"
        << "Tempo: " << s.Tempo << "\n"
        << "Time signature: " << printable(s.TimeSignature) << "\n"
        << "Key signature: " << printable(s.KeySignature) << "\n"
        << "Tracks: " << s.Tracks.size() << "\n";
    for (std::size_t i = 0; i < s.Tracks.size(); ++i) {
        const auto& t = s.Tracks[i];
        // Beats and notes are totals over all of the track's measures.
        std::size_t beats = 0;
        std::size_t notes = 0;
        for (const auto& m : t.Measures) {
            beats += m.Beats.size();
            for (const auto& b : m.Beats)
                notes += b.Notes.size();
        }
        out << "  " << i + 1 << ". " << printable(t.Name) << " [" << joined(t.Tuning) << "] "
            << t.Measures.size() << " measures, " << beats << " beats, " << notes << " notes\n"
            << "     sound: " << instrumentText(t.Instrument) << "\n";
    }
    // The play order comes from the road map, whose notes are then listed one per line.
    const playback::RoadMap road = playback::buildRoadMap(s);
    out << "Tempo map: " << tempoMapText(playback::TempoMap(s, 0)) << "\n"
        << "Play order: " << playback::describeSteps(road) << "\n";
    for (const auto& note : road.notes)
        out << "  note: " << note << "\n";
}

int runInfo(const std::vector<std::string>& args)
{
    bool json = false;
    std::vector<std::string> files;
    // Every argument other than --json is taken as a file, wherever it stands.
    for (const auto& a : args) {
        if (a == "--json")
            json = true;
        else
            files.push_back(a);
    }
    if (files.empty()) {
        std::cerr << "usage: corvanta-cli info FILE... [--json]\n";
        return 2;
    }

    // Becomes 1 once any file fails, but the loop goes on with the rest, so one bad file does not
    // hide the others' output.
    int status = 0;
    // With several files, every message names the one it is about.
    const bool several = files.size() > 1;
    auto report = [&](const std::string& path, const std::string& text) {
        std::cerr << (several ? printable(path) + ": " : std::string()) << printable(text) << "\n";
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto& path = files[i];
        const auto bytes = song::readScoreFile(path, song::kMaxScoreFileBytes);
        if (!bytes) {
            const std::string& why = bytes.error().text();
            // The header check gives the reader's own texts: report them as the reader would.
            if (song::isContentError(bytes.error()))
                report(path, "failed to parse GP file: " + why);
            else
                std::cerr << "read " << printable(path) << ": " << why << "\n";
            status = 1;
            continue;
        }
        const auto song = song::parseGPFile(*bytes);
        if (!song.ok()) {
            report(path, "failed to parse GP file: " + song.error().text());
            status = 1;
            continue;
        }
        // A warning goes to stderr, but the song is still printed.
        if (!song->ReadWarning.empty())
            report(path, "warning: " + song->ReadWarning);
        if (json) {
            // One JSON object per file, each on its own line, with road_map and tempo_map appended
            // after the song's own fields.
            writeSongJson(*song, std::cout,
                          {{"road_map", roadMapJson(playback::buildRoadMap(*song))},
                           {"tempo_map", tempoMapJson(playback::TempoMap(*song, 0))}});
            std::cout << "\n";
        } else {
            // A blank line is written before every file but the first in the list, even when the
            // earlier file failed.
            if (i > 0)
                std::cout << "\n";
            printSummary(path, *song, std::cout);
        }
    }
    std::cout.flush();
    return status;
}

[[maybe_unused]] const bool registered = registerCommand(
    {"info",
     "info FILE... [--json]   summary of each score with its tempo map and play order, or its "
     "song model as JSON",
     runInfo});

} // namespace

} // namespace corvanta::cli
