#pragma once

// A small builder of GP3/GP4/GP5 bytes for reader tests. Low-level calls write single fields;
// the song-level calls write the boilerplate around the records a test is about, mirroring the
// layout the reader expects, so that a test only spells out the bytes that matter.

#include "song/gp/gp_reader.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace corvanta::song::testing {

using gp::GpVersion;

// The fields of the song block a test may want to set.
struct SongBlock
{
    std::string title_;
    std::string artist_;
    std::int32_t tempo_ = 120;
    std::vector<std::string> notice_;
    std::int32_t measures_ = 1;
    std::int32_t tracks_ = 1;
    // GP5: the 1-based measure of each of the 19 direction kinds, 0 (none) when not given.
    std::vector<std::int16_t> directions_;

    SongBlock& title(std::string t)
    {
        title_ = std::move(t);
        return *this;
    }
    SongBlock& artist(std::string a)
    {
        artist_ = std::move(a);
        return *this;
    }
    SongBlock& tempo(std::int32_t t)
    {
        tempo_ = t;
        return *this;
    }
    SongBlock& notice(std::vector<std::string> n)
    {
        notice_ = std::move(n);
        return *this;
    }
    SongBlock& measures(std::int32_t m)
    {
        measures_ = m;
        return *this;
    }
    SongBlock& tracks(std::int32_t t)
    {
        tracks_ = t;
        return *this;
    }
    SongBlock& directions(std::vector<std::int16_t> d)
    {
        directions_ = std::move(d);
        return *this;
    }
    // Entry `index` (0..63) of the MIDI channel table: program, then volume and balance as
    // stored (0..16).
    SongBlock& channel(std::size_t index, std::int32_t program, std::uint8_t volume,
                       std::uint8_t balance)
    {
        channels_.push_back({index, program, volume, balance});
        return *this;
    }
    struct Channel
    {
        std::size_t index;
        std::int32_t program;
        std::uint8_t volume;
        std::uint8_t balance;
    };
    std::vector<Channel> channels_;
};

class GpWriter
{
public:
    explicit GpWriter(GpVersion version, bool layout510 = true)
        : version_(version), layout510_(layout510)
    {
    }

    bool isGP3() const { return version_ == GpVersion::GP3; }
    bool isGP5() const { return version_ == GpVersion::GP5; }
    bool layout510() const { return layout510_; }

    // --- Fields ---

    GpWriter& u8(int v)
    {
        data_.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    GpWriter& raw(std::initializer_list<int> bytes)
    {
        for (int b : bytes)
            u8(b);
        return *this;
    }
    GpWriter& i32(std::int32_t v)
    {
        const auto u = static_cast<std::uint32_t>(v);
        return raw({int(u & 0xFF), int((u >> 8) & 0xFF), int((u >> 16) & 0xFF), int(u >> 24)});
    }
    GpWriter& zeros(std::size_t n)
    {
        data_.insert(data_.end(), n, 0);
        return *this;
    }
    GpWriter& text(const std::string& s)
    {
        data_.insert(data_.end(), s.begin(), s.end());
        return *this;
    }
    // Counted string: size (length + 1), length byte, text.
    GpWriter& str(const std::string& s)
    {
        i32(static_cast<std::int32_t>(s.size() + 1));
        u8(static_cast<int>(s.size()));
        return text(s);
    }
    GpWriter& padded(const std::string& s, std::size_t width)
    {
        u8(static_cast<int>(s.size()));
        text(s);
        return zeros(width - s.size());
    }

    // --- Song level ---

    GpWriter& versionText()
    {
        std::string v = isGP3()      ? "FICHIER GUITAR PRO v3.00"
                        : !isGP5()   ? "FICHIER GUITAR PRO v4.06"
                        : layout510_ ? "FICHIER GUITAR PRO v5.10"
                                     : "FICHIER GUITAR PRO v5.00";
        return padded(v, 30);
    }

    // The version text and the song block up to and including the measure and track counts.
    GpWriter& songBlock(const SongBlock& s)
    {
        versionText();
        str(s.title_).str("").str(s.artist_).str("");
        for (int i = 0; i < (isGP5() ? 5 : 4); ++i)
            str("");
        i32(static_cast<std::int32_t>(s.notice_.size()));
        for (const auto& line : s.notice_)
            str(line);
        return songBlockAfterNotice(s);
    }

    GpWriter& songBlockAfterNotice(const SongBlock& s)
    {
        if (!isGP5())
            u8(0); // triplet feel
        if (!isGP3()) {
            i32(0); // lyrics track
            for (int i = 0; i < 5; ++i)
                i32(1).i32(0);
        }
        if (isGP5()) {
            if (layout510_)
                zeros(19);
            zeros(30);
            for (int i = 0; i < 10; ++i)
                str("");
            str("Moderate");
        }
        i32(s.tempo_);
        if (isGP5()) {
            if (layout510_)
                u8(0);
            u8(0).i32(0); // key, octave
        } else {
            i32(0);
            if (!isGP3())
                u8(0);
        }
        for (std::size_t i = 0; i < 64; ++i) {
            std::int32_t program = 0;
            std::uint8_t volume = 0;
            std::uint8_t balance = 0;
            for (const auto& c : s.channels_) {
                if (c.index == i) {
                    program = c.program;
                    volume = c.volume;
                    balance = c.balance;
                }
            }
            i32(program).u8(volume).u8(balance);
            zeros(6);
        }
        if (isGP5()) {
            std::vector<std::int16_t> directions = s.directions_;
            directions.resize(19, -1);
            for (auto d : directions)
                u8(d & 0xFF).u8((d >> 8) & 0xFF);
            zeros(4); // master reverb
        }
        return i32(s.measures_).i32(s.tracks_);
    }

    // A measure header with no flags.
    GpWriter& plainHeader()
    {
        u8(0);
        return headerEnd();
    }
    // What a GP5 header holds after its flagged fields when it has no time signature:
    // the ending set, triplet feel and padding.
    GpWriter& headerEnd(int endings = 0)
    {
        if (isGP5())
            u8(endings).u8(0).u8(0);
        return *this;
    }

    // A track on MIDI channel `channel` of port 1 (both counted from 1); `flags` 0x01 makes it
    // a drum track; `bank` is the GP5 MIDI bank.
    GpWriter& track(const std::string& name, std::int32_t strings,
                    std::vector<std::int32_t> tuning = {64, 59, 55, 50, 45, 40, 0},
                    std::int32_t channel = 1, std::uint8_t flags = 0, std::uint8_t bank = 0)
    {
        u8(flags);
        padded(name, 40);
        i32(strings);
        tuning.resize(7, 0);
        for (auto t : tuning)
            i32(t);
        i32(1).i32(channel).i32(2).i32(24).i32(0);
        zeros(4);
        if (isGP5()) {
            zeros(3).u8(bank).zeros(layout510_ ? 45 : 41); // display flags, accentuation, bank
            if (layout510_)
                str("").str("");
        }
        return *this;
    }
    GpWriter& guitarTrack() { return track("Guitar", 6); }

    // Start of one track's measure: GP5 pads each with a byte.
    GpWriter& measureStart()
    {
        if (isGP5())
            u8(0);
        return *this;
    }
    // The second voice GP5 always stores; empty here.
    GpWriter& secondVoice()
    {
        if (isGP5())
            i32(0);
        return *this;
    }
    GpWriter& voice(std::int32_t beats) { return i32(beats); }

    // A beat's closing bytes: GP5 display flags.
    GpWriter& beatEnd()
    {
        if (isGP5())
            u8(0).u8(0);
        return *this;
    }
    // A quarter-note rest without flags... apart from the status byte.
    GpWriter& restBeat() { return u8(0x40).u8(2).u8(0).u8(0).beatEnd(); }
    // A beat of one note on `string` (1 = highest) at `fret`, with a given duration code.
    GpWriter& noteBeat(int string, int fret, int duration = 0)
    {
        u8(0).u8(duration).u8(1 << (7 - string));
        note(0x20, 1, fret);
        return beatEnd();
    }
    // A beat of one note with a mix table that sets the tempo and nothing else.
    GpWriter& tempoBeat(int string, int fret, std::int32_t tempo)
    {
        u8(0x10).u8(0).u8(0xFF); // flags, quarter note, instrument unchanged
        if (isGP5())
            zeros(16);
        for (int i = 0; i < 6; ++i)
            u8(0xFF);
        if (isGP5())
            str("");
        i32(tempo);
        if (tempo >= 0) {
            u8(0); // transition
            if (isGP5() && layout510_)
                u8(0); // hide tempo
        }
        if (!isGP3())
            u8(0); // apply-to-all flags
        if (isGP5()) {
            u8(0xFE); // wah: none
            if (layout510_)
                str("").str("");
        }
        u8(1 << (7 - string));
        note(0x20, 1, fret);
        return beatEnd();
    }
    // A note record without effects: flags, then the type and fret when flag 0x20 is set.
    GpWriter& note(int flags, int type, int fret)
    {
        u8(flags);
        if (flags & 0x20)
            u8(type);
        if (flags & 0x20)
            u8(fret);
        if (isGP5())
            u8(0);
        return *this;
    }

    const std::vector<std::uint8_t>& bytes() const { return data_; }

private:
    GpVersion version_;
    bool layout510_;
    std::vector<std::uint8_t> data_;
};

// A file of one track ("Guitar", six strings) and one plain measure whose first voice the
// caller writes, count included.
template <typename WriteVoice>
std::vector<std::uint8_t> oneMeasureSong(GpVersion version, WriteVoice writeVoice,
                                         bool layout510 = true)
{
    GpWriter w(version, layout510);
    w.songBlock({}).plainHeader().guitarTrack().measureStart();
    writeVoice(w);
    w.secondVoice();
    return w.bytes();
}

} // namespace corvanta::song::testing

#include "song/gp_file.h"

#include <gtest/gtest.h>

namespace corvanta::song::testing {

// Parses bytes that must be accepted; a failure is reported and yields an empty song.
inline Song parseOk(const std::vector<std::uint8_t>& bytes)
{
    auto result = parseGPFile(bytes);
    if (!result.ok()) {
        ADD_FAILURE() << "parse failed: " << result.error().text();
        return {};
    }
    return std::move(result).value();
}

// The beats of the first measure of the first track, or none when the song has no such measure.
inline std::vector<BeatData> firstMeasureBeats(const Song& song)
{
    if (song.Tracks.empty() || song.Tracks[0].Measures.empty())
        return {};
    return song.Tracks[0].Measures[0].Beats;
}

} // namespace corvanta::song::testing
