/*
 * Unpacks the GP6 container. inflateBcfz expands a BCFZ stream bit by bit into a BCFS image, and
 * findBcfsFile walks that image in 4096-byte sectors to find a named entry and join its data
 * sectors. readGpxFile chains the two and skips inflation when the data is already BCFS. The size
 * declared in the BCFZ header bounds the output and is checked against the caller's cap before any
 * byte is produced.
 */
#include "song/gpif/gpx_container.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace corvanta::song::gpif {
namespace {

constexpr std::size_t kSectorSize = 4096;
constexpr std::size_t kNameOffset = 4;
constexpr std::size_t kNameMax = 127;
constexpr std::size_t kSizeOffset = 0x8C;
constexpr std::size_t kSectorListOffset = 0x94;

// Little-endian 32-bit value; the caller must make sure that at + 4 does not pass the end.
std::uint32_t readU32(std::span<const std::uint8_t> d, std::size_t at)
{
    return static_cast<std::uint32_t>(d[at]) | static_cast<std::uint32_t>(d[at + 1]) << 8 |
           static_cast<std::uint32_t>(d[at + 2]) << 16 |
           static_cast<std::uint32_t>(d[at + 3]) << 24;
}

// Compares only the four magic characters, not the array's terminating zero.
bool startsWith(std::span<const std::uint8_t> d, const char (&magic)[5])
{
    return d.size() >= 4 && std::memcmp(d.data(), magic, 4) == 0;
}

// Bits are taken most significant first from each byte; reads past the end yield nothing and
// mark the stream exhausted, which ends the inflate loop.
class BitReader
{
public:
    explicit BitReader(std::span<const std::uint8_t> d) : d_(d) {}

    bool exhausted() const { return pos_ >= d_.size() * 8; }
    std::size_t bitsLeft() const { return d_.size() * 8 - std::min(pos_, d_.size() * 8); }

    unsigned bit()
    {
        const std::size_t byte = pos_ / 8;
        const unsigned shift = 7 - static_cast<unsigned>(pos_ % 8);
        ++pos_;
        return (d_[byte] >> shift) & 1u;
    }
    // Most significant bit first.
    std::uint32_t bitsMsb(unsigned n)
    {
        std::uint32_t v = 0;
        for (unsigned i = 0; i < n; ++i)
            v = (v << 1) | bit();
        return v;
    }
    // Least significant bit first.
    std::uint32_t bitsLsb(unsigned n)
    {
        std::uint32_t v = 0;
        for (unsigned i = 0; i < n; ++i)
            v |= static_cast<std::uint32_t>(bit()) << i;
        return v;
    }

private:
    std::span<const std::uint8_t> d_;
    std::size_t pos_ = 0;
};

} // namespace

bool looksLikeGpx(std::span<const std::uint8_t> data)
{
    return startsWith(data, "BCFZ") || startsWith(data, "BCFS");
}

core::Result<std::vector<std::uint8_t>> inflateBcfz(std::span<const std::uint8_t> data,
                                                    std::size_t maxBytes)
{
    if (!startsWith(data, "BCFZ"))
        return core::Error("missing BCFZ header");
    if (data.size() < 8)
        return core::Error("BCFZ header cut short");
    // The declared length of the unpacked image, taken from bytes 4 to 7; the loop stops once out
    // reaches it, so any surplus input is ignored.
    const std::size_t expected = readU32(data, 4);
    if (expected > maxBytes)
        return core::Error("score too large: the score document unpacks to more than " +
                           std::to_string(maxBytes) + " bytes");
    if (expected > kMaxUnpackedSize)
        return core::Error("declared size too large");

    std::vector<std::uint8_t> out;
    // The declared size is untrusted: reserve no more than the input could plausibly expand to.
    out.reserve(std::min(expected, data.size() * 16));
    BitReader in(data.subspan(8));
    while (out.size() < expected && !in.exhausted()) {
        // A set flag bit starts a back-reference: 4 bits of width, then an offset and a length in
        // that many bits each, least significant bit first. With width 3 the reference takes 1 + 4
        // + 6 = 11 bits.
        if (in.bit() == 1) {
            if (in.bitsLeft() < 4)
                break;
            const unsigned width = in.bitsMsb(4);
            if (in.bitsLeft() < 2 * width)
                break;
            const std::size_t offset = in.bitsLsb(width);
            const std::size_t size = in.bitsLsb(width);
            if (offset > out.size())
                return core::Error("back-reference before the start of the data");
            // The copy is capped at the offset, so a reference whose length exceeds its offset
            // copies only offset bytes, and an offset of 0 copies nothing.
            const std::size_t count = std::min({offset, size, expected - out.size()});
            const std::size_t from = out.size() - offset;
            // count <= offset, so source and destination do not overlap.
            for (std::size_t i = 0; i < count; ++i)
                out.push_back(out[from + i]);
        } else {
            // A clear flag bit is followed by a 2-bit count of 0 to 3 literal bytes, each read
            // most significant bit first; a stream that runs out partway through a literal returns
            // what was built so far.
            if (in.bitsLeft() < 2)
                break;
            const unsigned n = in.bitsLsb(2);
            for (unsigned i = 0; i < n && out.size() < expected; ++i) {
                if (in.bitsLeft() < 8)
                    return out;
                out.push_back(static_cast<std::uint8_t>(in.bitsMsb(8)));
            }
        }
    }
    return out;
}

core::Result<GpxLookup> findBcfsFile(std::span<const std::uint8_t> image, std::string_view name)
{
    if (!startsWith(image, "BCFS"))
        return core::Error("missing BCFS header");
    const auto body = image.subspan(4);
    // Rounded up, so a partial last sector still counts; sector s starts at byte s * 4096 of the
    // body after the magic.
    const std::size_t sectorCount = (body.size() + kSectorSize - 1) / kSectorSize;
    GpxLookup result;
    // Sector 0 holds no entry; entries are looked for from the second sector on.
    for (std::size_t s = 1; s < sectorCount; ++s) {
        const std::size_t base = s * kSectorSize;
        if (base + kSectorListOffset > body.size())
            break;
        // Only sectors whose first word is 2 are taken as file entries; all others are skipped.
        if (readU32(body, base) != 2)
            continue;
        const auto* raw = reinterpret_cast<const char*>(body.data() + base + kNameOffset);
        // The name is read up to a zero byte or 127 characters, whichever comes first.
        if (std::string_view(raw, strnlen(raw, kNameMax)) != name)
            continue;
        const std::size_t size = readU32(body, base + kSizeOffset);
        const std::size_t listEnd = std::min(base + kSectorSize, body.size());
        // The sector list runs from offset 0x94 to the end of the entry's sector, four bytes per
        // number; a zero number or reaching the declared size ends it. A 5000-byte file takes 4096
        // bytes from its first listed sector and 904 from the second.
        for (std::size_t at = base + kSectorListOffset; at + 4 <= listEnd; at += 4) {
            const std::size_t sector = readU32(body, at);
            if (sector == 0 || result.data.size() >= size)
                break;
            if (sector >= sectorCount)
                return core::Error("sector " + std::to_string(sector) + " out of range");
            const std::size_t from = sector * kSectorSize;
            const std::size_t len =
                std::min({kSectorSize, body.size() - from, size - result.data.size()});
            result.data.append(reinterpret_cast<const char*>(body.data() + from), len);
        }
        // Reported as found even when the list gave fewer bytes than the declared size; data then
        // holds only what was listed.
        result.found = true;
        return result;
    }
    return result;
}

core::Result<GpxLookup> readGpxFile(std::span<const std::uint8_t> data, std::string_view name,
                                    std::size_t maxBytes)
{
    std::vector<std::uint8_t> inflated;
    // image may view inflated, so inflated must stay alive until findBcfsFile has copied the entry
    // out.
    std::span<const std::uint8_t> image = data;
    if (startsWith(data, "BCFZ")) {
        auto r = inflateBcfz(data, maxBytes);
        if (!r.ok())
            return r.error();
        inflated = std::move(r).value();
        image = inflated;
    }
    return findBcfsFile(image, name);
}

} // namespace corvanta::song::gpif
