// `corvanta-cli info FILE... [--json]`: a summary of each score, or the whole song model as JSON.

#include "cli/command.h"
#include "cli/song_json.h"
#include "playback/road_map.h"
#include "playback/tempo_map.h"
#include "song/gp_file.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace corvanta::cli {

namespace {

// The file's bytes, or the system's reason why they cannot be read.
std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path, std::string& why)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[1 << 16];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    const bool failed = std::ferror(f) != 0;
    if (failed)
        why = std::strerror(errno);
    std::fclose(f);
    if (failed)
        return std::nullopt;
    return bytes;
}

std::string joined(const std::vector<std::string>& parts)
{
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty())
            out += ' ';
        out += p;
    }
    return out;
}

// A tempo as a score writes it: whole numbers plain, others with up to two decimals.
std::string tempoText(double bpm)
{
    if (bpm == static_cast<double>(static_cast<std::int64_t>(bpm)))
        return std::to_string(static_cast<std::int64_t>(bpm));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", bpm);
    std::string t = buf;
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

void printSummary(const std::string& path, const song::Song& s, std::ostream& out)
{
    out << "File: " << path << "\n"
        << "Title: " << s.Title << "\n"
        << "Artist: " << s.Artist << "\n"
        << "Album: " << s.Album << "\n"
        << "Tempo: " << s.Tempo << "\n"
        << "Time signature: " << s.TimeSignature << "\n"
        << "Key signature: " << s.KeySignature << "\n"
        << "Tracks: " << s.Tracks.size() << "\n";
    for (std::size_t i = 0; i < s.Tracks.size(); ++i) {
        const auto& t = s.Tracks[i];
        std::size_t beats = 0;
        std::size_t notes = 0;
        for (const auto& m : t.Measures) {
            beats += m.Beats.size();
            for (const auto& b : m.Beats)
                notes += b.Notes.size();
        }
        out << "  " << i + 1 << ". " << t.Name << " [" << joined(t.Tuning) << "] "
            << t.Measures.size() << " measures, " << beats << " beats, " << notes << " notes\n";
    }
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

    int status = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto& path = files[i];
        std::string why;
        const auto bytes = readWholeFile(path, why);
        if (!bytes) {
            std::cerr << "read " << path << ": " << why << "\n";
            status = 1;
            continue;
        }
        const auto song = song::parseGPFile(*bytes);
        if (!song.ok()) {
            std::cerr << "failed to parse GP file: " << song.error().text() << "\n";
            status = 1;
            continue;
        }
        if (json) {
            auto j = songToJson(*song);
            j["road_map"] = roadMapJson(playback::buildRoadMap(*song));
            j["tempo_map"] = tempoMapJson(playback::TempoMap(*song, 0));
            std::cout << j.dump() << "\n";
        } else {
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
