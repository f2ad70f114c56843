#pragma once

// Figures an independent reader recorded for every file of the shared score corpus
// (corpus/expected.jsonl), and a comparison of a parsed Song with them. Suites that read real
// files include this header; they skip when the corpus folder is absent.

#include "song/song.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifndef CORVANTA_SHARED_DIR
#error "CORVANTA_SHARED_DIR must name the folder that holds corpus/"
#endif

namespace corvanta::testing {

struct ExpectedTrack
{
    std::string name;
    std::int64_t strings = 0;
    std::vector<std::int64_t> tuning; // string 1 first; empty when the file states none
    std::int64_t beats = 0;           // first voice, all measures, grace beats not counted
    std::int64_t notes = 0;
    std::int64_t graceBeats = 0;
    std::int64_t graceNotes = 0;
};

struct ExpectedFile
{
    std::string file;      // path below corpus/, e.g. "gp5/pgp__Repeat.gp5"
    std::string container; // "gp3-5", "gpx" or "gpif-zip"
    std::string title;
    std::string artist;
    std::string album;
    std::int64_t tempo = 0;
    std::int64_t masterBars = 0;
    std::string timeSignature;
    std::int64_t repeatOpen = 0;  // measures that begin a repeat
    std::int64_t repeatClose = 0; // measures that end one
    std::int64_t alternateEndingBars = 0;
    std::vector<ExpectedTrack> tracks;
    double oracleMs = 0;
};

inline std::filesystem::path corpusDir()
{
    return std::filesystem::path(CORVANTA_SHARED_DIR) / "corpus";
}

inline bool corpusAvailable()
{
    return std::filesystem::is_regular_file(corpusDir() / "expected.jsonl");
}

inline std::vector<std::uint8_t> readCorpusFile(const std::string& file)
{
    std::ifstream in(corpusDir() / file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every entry of expected.jsonl whose container is `container` (all when empty). Empty when the
// corpus is absent; a malformed line throws, which fails the calling test loudly.
inline std::vector<ExpectedFile> loadCorpusExpectations(std::string_view container = {})
{
    std::vector<ExpectedFile> files;
    std::ifstream in(corpusDir() / "expected.jsonl");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        const auto j = nlohmann::json::parse(line);
        if (!container.empty() && j.at("container").get<std::string>() != container)
            continue;
        ExpectedFile f;
        f.file = j.at("file");
        f.container = j.at("container");
        f.title = j.value("title", "");
        f.artist = j.value("artist", "");
        f.album = j.value("album", "");
        f.tempo = j.value("tempo", 0);
        f.masterBars = j.at("masterBars");
        f.timeSignature = j.value("timeSignature", "");
        f.repeatOpen = j.value("repeatOpen", 0);
        f.repeatClose = j.value("repeatClose", 0);
        f.alternateEndingBars = j.value("alternateEndingBars", 0);
        f.oracleMs = j.value("oracleMs", 0.0);
        for (const auto& t : j.at("tracks")) {
            ExpectedTrack et;
            et.name = t.value("name", "");
            et.strings = t.value("strings", 0);
            et.tuning = t.value("tuning", std::vector<std::int64_t>{});
            et.beats = t.value("beats", 0);
            et.notes = t.value("notes", 0);
            et.graceBeats = t.value("graceBeats", 0);
            et.graceNotes = t.value("graceNotes", 0);
            f.tracks.push_back(std::move(et));
        }
        files.push_back(std::move(f));
    }
    return files;
}

namespace detail {

inline std::vector<char32_t> codePoints(std::string_view s)
{
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        for (std::size_t k = 1; k < len && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += len;
    }
    return out;
}

inline std::string_view trimmed(std::string_view s)
{
    const auto ws = " \t\r\n";
    const auto b = s.find_first_not_of(ws);
    if (b == std::string_view::npos)
        return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

} // namespace detail

// The recording reader decoded every text as UTF-8, so a byte of another code page shows there as
// U+FFFD; such a character matches any one character of ours. White space at the ends is ignored.
inline bool textMatches(std::string_view ours, std::string_view expected)
{
    const auto a = detail::codePoints(detail::trimmed(ours));
    const auto e = detail::codePoints(detail::trimmed(expected));
    if (a.size() != e.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (e[i] != U'\uFFFD' && e[i] != a[i])
            return false;
    return true;
}

// Differences between `song` and the structural figures of `expected`, one line each; empty when
// they agree. Tunings are compared only where the file states one.
inline std::vector<std::string> structuralMismatches(const song::Song& song,
                                                     const ExpectedFile& expected)
{
    std::vector<std::string> out;
    auto check = [&out](const std::string& what, auto ours, auto theirs) {
        if (ours != theirs)
            out.push_back(what + ": got " + ::testing::PrintToString(ours) + ", expected " +
                          ::testing::PrintToString(theirs));
    };
    const auto& tracks = song.Tracks;
    check("track count", tracks.size(), expected.tracks.size());
    std::int64_t opens = 0, closes = 0, endings = 0;
    if (!tracks.empty()) {
        for (const auto& m : tracks.front().Measures) {
            opens += m.RepeatOpen ? 1 : 0;
            closes += m.RepeatClose > 0 ? 1 : 0;
            endings += m.RepeatAlternative > 0 ? 1 : 0;
        }
    }
    check("time signature", song.TimeSignature, expected.timeSignature);
    check("repeat opens", opens, expected.repeatOpen);
    check("repeat closes", closes, expected.repeatClose);
    check("ending bars", endings, expected.alternateEndingBars);
    for (std::size_t i = 0; i < tracks.size() && i < expected.tracks.size(); ++i) {
        const auto& t = tracks[i];
        const auto& et = expected.tracks[i];
        const std::string at = "track " + std::to_string(i + 1) + " ";
        check(at + "measures", static_cast<std::int64_t>(t.Measures.size()), expected.masterBars);
        if (!textMatches(t.Name, et.name))
            out.push_back(at + "name: got \"" + t.Name + "\", expected \"" + et.name + "\"");
        if (!et.tuning.empty())
            check(at + "tuning", t.TuningMIDI, et.tuning);
        std::int64_t beats = 0, notes = 0, graces = 0;
        for (const auto& m : t.Measures) {
            beats += static_cast<std::int64_t>(m.Beats.size());
            for (const auto& b : m.Beats) {
                notes += static_cast<std::int64_t>(b.Notes.size());
                for (const auto& n : b.Notes)
                    graces += n.GraceNote ? 1 : 0;
            }
        }
        check(at + "beats", beats, et.beats);
        check(at + "notes", notes, et.notes);
        check(at + "grace notes", graces, et.graceNotes);
    }
    return out;
}

} // namespace corvanta::testing
