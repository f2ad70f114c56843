/*
 * Builds inputs for the GPIF reader tests. Xml concatenates an element tree into markup, and
 * GpifBuilder keeps one list per flat collection the reader joins by id, writing them all under
 * one GPIF root in document(); the ids linking them are plain strings the test picks. zipArchive,
 * bcfsImage and BcfzWriter wrap bytes in three container layouts, and readGpif packs a document
 * into a ZIP and parses it. Builder methods return references into their vectors, so a returned
 * Xml& must be used before the next call that grows the same list.
 */
#pragma once

// Small writers for GPIF fixtures: an XML element builder, a GPIF document builder with the
// collections the reader joins, and in-memory ZIP, BCFS and BCFZ containers.

#include "song/gp6_reader.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace corvanta::testing {

// One XML element with attributes, text and children, written without indentation.
class Xml
{
public:
    explicit Xml(std::string name) : name_(std::move(name)) {}

    // Attributes are kept in call order, duplicates included, and their values are written as
    // given, without escaping.
    Xml& attr(std::string key, std::string value)
    {
        attrs_.emplace_back(std::move(key), std::move(value));
        return *this;
    }
    // Replaces any earlier text; str() writes it verbatim, so markup such as a CDATA section
    // reaches the reader unchanged.
    Xml& text(std::string t)
    {
        text_ = std::move(t);
        return *this;
    }
    Xml& add(Xml child)
    {
        children_.push_back(std::move(child));
        return *this;
    }
    // Appends raw markup after the children.
    Xml& raw(std::string markup)
    {
        raw_ += markup;
        return *this;
    }

    // Writes the open tag with its attributes, then the text, each child recursively, the raw
    // markup and the close tag. An empty element still gets both tags: Xml("Bar").attr("id",
    // "0").add(el("Voices", "0 -1")) gives <Bar id="0"><Voices>0 -1</Voices></Bar>.
    std::string str() const
    {
        std::string s = "<" + name_;
        for (const auto& [k, v] : attrs_)
            s += " " + k + "=\"" + v + "\"";
        s += ">" + text_;
        for (const auto& c : children_)
            s += c.str();
        s += raw_ + "</" + name_ + ">";
        return s;
    }

private:
    std::string name_;
    std::vector<std::pair<std::string, std::string>> attrs_;
    std::string text_;
    std::vector<Xml> children_;
    std::string raw_;
};

inline Xml el(std::string name, std::string text = {})
{
    Xml x(std::move(name));
    x.text(std::move(text));
    return x;
}

// A property element: <Property name="..."><child>text</child></Property>.
inline Xml property(std::string name, std::string child = {}, std::string text = {})
{
    Xml p("Property");
    p.attr("name", std::move(name));
    if (!child.empty())
        p.add(el(std::move(child), std::move(text)));
    return p;
}

// A GPIF document built from its flat collections. Every list starts empty; helpers add the
// common shapes and return the element so a test can add what it is about.
class GpifBuilder
{
public:
    // The id is the track's position in the list, so tracks get ids 0, 1, 2 in call order. Pitches
    // give one Staff holding a Tuning property; without them no Staves element is written, and the
    // caller may add its own.
    Xml& track(std::string name, std::string pitches = {})
    {
        Xml t("Track");
        t.attr("id", std::to_string(tracks_.size()));
        t.add(el("Name", std::move(name)));
        if (!pitches.empty()) {
            Xml staff("Staff");
            staff.add(Xml("Properties").add(property("Tuning", "Pitches", std::move(pitches))));
            t.add(Xml("Staves").add(std::move(staff)));
        }
        tracks_.push_back(std::move(t));
        return tracks_.back();
    }
    // Bars is written verbatim; in the tests each position in it belongs to one staff, in track
    // order. The time defaults to 4/4.
    Xml& masterBar(std::string bars, std::string time = "4/4")
    {
        Xml mb("MasterBar");
        mb.add(el("Time", std::move(time))).add(el("Bars", std::move(bars)));
        masterBars_.push_back(std::move(mb));
        return masterBars_.back();
    }
    Xml& bar(std::string id, std::string voices)
    {
        bars_.push_back(Xml("Bar").attr("id", std::move(id)).add(el("Voices", std::move(voices))));
        return bars_.back();
    }
    Xml& voice(std::string id, std::string beats)
    {
        voices_.push_back(
            Xml("Voice").attr("id", std::move(id)).add(el("Beats", std::move(beats))));
        return voices_.back();
    }
    // Rhythm is the id of a Rhythm element, written as a ref attribute; without notes no Notes
    // element is written at all.
    Xml& beat(std::string id, std::string rhythm, std::string notes = {})
    {
        Xml b("Beat");
        b.attr("id", std::move(id)).add(Xml("Rhythm").attr("ref", std::move(rhythm)));
        if (!notes.empty())
            b.add(el("Notes", std::move(notes)));
        beats_.push_back(std::move(b));
        return beats_.back();
    }
    // A note with fret and GPIF string (0 = lowest); `props` are added to its properties.
    Xml& note(std::string id, std::string fret, std::string str, std::vector<Xml> props = {})
    {
        Xml properties("Properties");
        // An empty fret or string leaves that property out, so a test can build a note lacking
        // one; extra props follow Fret and String.
        if (!fret.empty())
            properties.add(property("Fret", "Fret", std::move(fret)));
        if (!str.empty())
            properties.add(property("String", "String", std::move(str)));
        for (auto& p : props)
            properties.add(std::move(p));
        notes_.push_back(Xml("Note").attr("id", std::move(id)).add(std::move(properties)));
        return notes_.back();
    }
    Xml& rhythm(std::string id, std::string value)
    {
        rhythms_.push_back(
            Xml("Rhythm").attr("id", std::move(id)).add(el("NoteValue", std::move(value))));
        return rhythms_.back();
    }
    Xml& automation(std::string type, std::string value, std::string bar = "0",
                    std::string text = {})
    {
        Xml a("Automation");
        a.add(el("Type", std::move(type)))
            .add(el("Bar", std::move(bar)))
            .add(el("Value", std::move(value)));
        if (!text.empty())
            a.add(el("Text", std::move(text)));
        automations_.push_back(std::move(a));
        return automations_.back();
    }
    Xml& score() { return score_; }

    // One track in standard tuning, one master bar, one bar, one voice, with the given beats.
    static GpifBuilder oneBar(std::string beats = "0")
    {
        GpifBuilder g;
        g.track("Guitar", "40 45 50 55 59 64");
        g.masterBar("0");
        g.bar("0", "0 -1 -1 -1");
        g.voice("0", std::move(beats));
        g.rhythm("0", "Quarter");
        return g;
    }

    // Writes Score, a MasterTrack holding the automations, then the collections in a fixed order.
    // Everything is copied, so document() leaves the builder unchanged and may be called again.
    std::string document() const
    {
        Xml root("GPIF");
        root.add(score_);
        Xml master("MasterTrack");
        Xml autos("Automations");
        for (const auto& a : automations_)
            autos.add(a);
        root.add(master.add(std::move(autos)));
        root.add(collection("Tracks", tracks_)).add(collection("MasterBars", masterBars_));
        root.add(collection("Bars", bars_)).add(collection("Voices", voices_));
        root.add(collection("Beats", beats_)).add(collection("Notes", notes_));
        root.add(collection("Rhythms", rhythms_));
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + root.str();
    }

private:
    static Xml collection(std::string name, const std::vector<Xml>& items)
    {
        Xml c(std::move(name));
        for (const auto& i : items)
            c.add(i);
        return c;
    }

    Xml score_{"Score"};
    std::vector<Xml> tracks_, masterBars_, bars_, voices_, beats_, notes_, rhythms_, automations_;
};

inline std::vector<std::uint8_t> bytesOf(const std::string& s)
{
    return {s.begin(), s.end()};
}

// An in-memory ZIP archive with the given entries, in order.
inline std::vector<std::uint8_t>
zipArchive(const std::vector<std::pair<std::string, std::string>>& entries)
{
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
    // zip_close frees the archive's source unless it holds an extra reference; keeping it lets the
    // written bytes be read back below, and zip_source_free drops that last reference.
    zip_source_keep(src);
    zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &err);
    if (za == nullptr)
        throw std::runtime_error("zip_open_from_source failed");
    for (const auto& [name, data] : entries) {
        // With freep 0 libzip neither copies nor frees the data; it is read during zip_close, so
        // `entries` must stay alive until then. ZIP_FL_OVERWRITE makes a repeated name replace the
        // earlier entry.
        zip_source_t* s = zip_source_buffer(za, data.data(), data.size(), 0);
        zip_file_add(za, name.c_str(), s, ZIP_FL_OVERWRITE);
    }
    if (zip_close(za) != 0)
        throw std::runtime_error("zip_close failed");
    // The size comes from seeking to the end and reading the position; the whole buffer is then
    // read from the start.
    zip_source_open(src);
    zip_source_seek(src, 0, SEEK_END);
    const auto size = zip_source_tell(src);
    zip_source_seek(src, 0, SEEK_SET);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size));
    zip_source_read(src, out.data(), static_cast<zip_uint64_t>(size));
    zip_source_close(src);
    zip_source_free(src);
    zip_error_fini(&err);
    return out;
}

// Little-endian: v = 0x0102 gives the bytes 02 01 00 00 at `at`. The caller must have sized out to
// at least at + 4.
inline void putU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A "BCFS" image: sector 0 empty, then per file one entry sector followed by its data sectors.
inline std::vector<std::uint8_t>
bcfsImage(const std::vector<std::pair<std::string, std::string>>& files)
{
    constexpr std::size_t kSector = 4096;
    std::vector<std::uint8_t> body(kSector, 0);
    for (const auto& [name, data] : files) {
        // Index of the sector about to be appended, e.g. 1 for the first file, counted before the
        // magic is prepended.
        const std::size_t entry = body.size() / kSector;
        body.resize(body.size() + kSector, 0);
        const std::size_t base = entry * kSector;
        // The entry sector starts with the 32-bit value 2, then the name bytes from offset 4; the
        // zeroed sector ends the name.
        putU32(body, base, 2);
        for (std::size_t i = 0; i < name.size(); ++i)
            body[base + 4 + i] = static_cast<std::uint8_t>(name[i]);
        // The data length goes at 0x8C, and the data sector indices follow from 0x94, one 32-bit
        // value each.
        putU32(body, base + 0x8C, static_cast<std::uint32_t>(data.size()));
        std::size_t list = base + 0x94;
        // One sector per 4096-byte chunk: 5000 bytes give two sectors, the second holding 904
        // bytes and then zeros. Empty data gets none.
        for (std::size_t off = 0; off < data.size(); off += kSector) {
            const std::size_t sector = body.size() / kSector;
            putU32(body, list, static_cast<std::uint32_t>(sector));
            list += 4;
            body.resize(body.size() + kSector, 0);
            std::copy(data.begin() + static_cast<std::ptrdiff_t>(off),
                      data.begin() +
                          static_cast<std::ptrdiff_t>(std::min(data.size(), off + kSector)),
                      body.begin() + static_cast<std::ptrdiff_t>(sector * kSector));
        }
    }
    const std::uint8_t magic[] = {'B', 'C', 'F', 'S'};
    // The magic is prepended after layout, so sector n starts at image offset 4 + 4096 * n.
    body.insert(body.begin(), std::begin(magic), std::end(magic));
    return body;
}

// Writes a "BCFZ" bit stream: literal runs and back-references, most significant bit first.
class BcfzWriter
{
public:
    // The header is the magic, then the declared size as 32-bit little-endian, written as given
    // whatever follows.
    explicit BcfzWriter(std::uint32_t declaredSize) : bytes_{'B', 'C', 'F', 'Z', 0, 0, 0, 0}
    {
        putU32(bytes_, 4, declaredSize);
    }

    // Splits the text into chunks of up to three bytes: a 0 flag bit, the count in two bits, least
    // significant first, then the bytes, most significant bit first. "abcd" gives a chunk of 3
    // (bits 0 1 1) and a chunk of 1 (bits 0 1 0); an empty string writes nothing.
    BcfzWriter& literal(const std::string& s)
    {
        for (std::size_t i = 0; i < s.size(); i += 3) {
            const std::size_t n = std::min<std::size_t>(3, s.size() - i);
            bit(0);
            lsb(static_cast<std::uint32_t>(n), 2);
            for (std::size_t k = 0; k < n; ++k)
                msb(static_cast<std::uint8_t>(s[i + k]), 8);
        }
        return *this;
    }
    // A 1 flag bit, the width in four bits, most significant first, then offset and size in width
    // bits each, least significant first: copy(2, 3, 1) writes 1, 0010, 11, 10.
    BcfzWriter& copy(unsigned width, std::uint32_t offset, std::uint32_t size)
    {
        bit(1);
        msb(width, 4);
        lsb(offset, width);
        lsb(size, width);
        return *this;
    }
    // Every bit written so far, padded with zero bits to a whole byte.
    std::vector<std::uint8_t> bytes() const { return bytes_; }

    // The whole document as literals: a compressed container of `image`.
    static std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& image)
    {
        BcfzWriter w(static_cast<std::uint32_t>(image.size()));
        w.literal(std::string(image.begin(), image.end()));
        return w.bytes();
    }

private:
    // A fresh zero byte is appended at each byte boundary, and bits fill it from 0x80 downward, so
    // unwritten bits stay zero.
    void bit(unsigned b)
    {
        if (used_ % 8 == 0)
            bytes_.push_back(0);
        if (b)
            bytes_.back() |= static_cast<std::uint8_t>(0x80u >> (used_ % 8));
        ++used_;
    }
    void msb(std::uint32_t v, unsigned n)
    {
        for (unsigned i = n; i-- > 0;)
            bit((v >> i) & 1u);
    }
    void lsb(std::uint32_t v, unsigned n)
    {
        for (unsigned i = 0; i < n; ++i)
            bit((v >> i) & 1u);
    }

    std::vector<std::uint8_t> bytes_;
    std::size_t used_ = 0;
};

// Reads a GPIF document packed as a GP7 archive; a failure is reported and gives an empty song.
inline song::Song readGpif(const GpifBuilder& g)
{
    const auto song = song::parseGP6File(zipArchive({{"Content/score.gpif", g.document()}}));
    EXPECT_TRUE(song.ok()) << song.error().text();
    // EXPECT_TRUE records a nonfatal failure, so the test goes on and checks the default Song.
    return song.ok() ? *song : song::Song{};
}

} // namespace corvanta::testing
