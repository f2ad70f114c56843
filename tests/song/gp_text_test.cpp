#include "song/gp/text.h"
#include "song/gp_writer.h"

#include <gtest/gtest.h>

namespace corvanta::song {
namespace {

TEST(GpText, CleansAndDecodesStoredText)
{
    const std::pair<std::string, std::string> cases[] = {
        {"  Intro \t", "Intro"},
        {std::string("Ri\0ff\0\0", 7), "Riff"},
        {"", ""},
        {"Percusi\xF3n", "Percusi\xC3\xB3n"},           // Windows-1252
        {"Percusi\xC3\xB3n", "Percusi\xC3\xB3n"},       // already UTF-8
        {"\x80 5 \x99", "\xE2\x82\xAC 5 \xE2\x84\xA2"}, // euro, trade mark
        {"dotted\xB4", "dotted\xC2\xB4"},
        {"\x81", "\xC2\x81"},                             // undefined in the code page: kept
        {"\xC3\xA9 \xE9", "\xC3\x83\xC2\xA9 \xC3\xA9"},   // one bad byte: all of it is 1252
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                 // overlong form is not UTF-8
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"}, // nor is a surrogate
    };
    for (const auto& [raw, clean] : cases)
        EXPECT_EQ(gp::cleanString(raw), clean) << raw;
}

TEST(GpText, SongAndTrackNamesAreDecoded)
{
    testing::GpWriter w(gp::GpVersion::GP3);
    w.songBlock(testing::SongBlock().title("Caf\xE9")).plainHeader();
    w.track("Gu\xEDtarra", 6).voice(0);
    const Song song = testing::parseOk(w.bytes());
    EXPECT_EQ(song.Title, "Caf\xC3\xA9");
    EXPECT_EQ(song.Tracks.at(0).Name, "Gu\xC3\xADtarra");
}

} // namespace
} // namespace corvanta::song
