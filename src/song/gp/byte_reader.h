#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace corvanta::song::gp {

// A forward cursor over little-endian bytes that never fails: a read past the end yields 0
// (or an empty view) and leaves the cursor where it stands, a skip stops at the end. The record
// readers rely on this so that a truncated or damaged file still reads to a complete structure.
class ByteReader
{
public:
    explicit ByteReader(std::span<const std::uint8_t> data, std::size_t position = 0) noexcept
        : data_(data), pos_(position < data.size() ? position : data.size())
    {
    }

    std::size_t position() const noexcept { return pos_; }
    std::size_t remaining() const noexcept { return data_.size() - pos_; }
    bool atEnd() const noexcept { return pos_ == data_.size(); }

    std::uint8_t byte() noexcept
    {
        if (pos_ >= data_.size())
            return 0;
        return data_[pos_++];
    }

    std::int8_t signedByte() noexcept { return static_cast<std::int8_t>(byte()); }

    std::int32_t integer() noexcept
    {
        if (remaining() < 4)
            return 0;
        const std::uint8_t* p = data_.data() + pos_;
        pos_ += 4;
        const std::uint32_t u = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8
                                | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
        return static_cast<std::int32_t>(u);
    }

    void skip(std::size_t n) noexcept { pos_ += n < remaining() ? n : remaining(); }

    // A skipped integer moves only when a whole integer remains, like a read would.
    void skipInteger() noexcept
    {
        if (remaining() >= 4)
            pos_ += 4;
    }

    // The next n bytes, or an empty view (and the cursor at the end) when fewer remain.
    std::string_view field(std::size_t n) noexcept
    {
        if (remaining() < n) {
            pos_ = data_.size();
            return {};
        }
        std::string_view v(reinterpret_cast<const char*>(data_.data() + pos_), n);
        pos_ += n;
        return v;
    }

private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_;
};

} // namespace corvanta::song::gp
