// `corvanta-cli info FILE... [--json]`: a summary of each score, or the whole song model as JSON.

#include "cli/command.h"
#include "cli/song_json.h"
#include "song/gp_file.h"

#include <cerrno>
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
            std::cout << songToJson(*song).dump() << "\n";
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
    {"info", "info FILE... [--json]   summary of each score, or its song model as JSON", runInfo});

} // namespace

} // namespace corvanta::cli
