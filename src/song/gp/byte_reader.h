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
        : begin_(data.data()),
          cur_(data.data() + (position < data.size() ? position : data.size())),
          end_(data.data() + data.size())
    {
    }

    std::size_t position() const noexcept { return static_cast<std::size_t>(cur_ - begin_); }
    // True once a read or skip has asked for more bytes than remained: the data ended before
    // the layout did.
    bool overran() const noexcept { return overran_; }
    std::size_t remaining() const noexcept { return static_cast<std::size_t>(end_ - cur_); }
    bool atEnd() const noexcept { return cur_ == end_; }

    std::uint8_t byte() noexcept
    {
        if (cur_ < end_)
            return *cur_++;
        overran_ = true;
        return 0;
    }

    std::int8_t signedByte() noexcept { return static_cast<std::int8_t>(byte()); }

    std::int32_t integer() noexcept
    {
        if (remaining() < 4) {
            overran_ = true;
            return 0;
        }
        const std::uint32_t u = std::uint32_t(cur_[0]) | std::uint32_t(cur_[1]) << 8 |
                                std::uint32_t(cur_[2]) << 16 | std::uint32_t(cur_[3]) << 24;
        cur_ += 4;
        return static_cast<std::int32_t>(u);
    }

    void skip(std::size_t n) noexcept
    {
        if (n > remaining())
            overran_ = true;
        cur_ += n < remaining() ? n : remaining();
    }

    // A skipped integer moves only when a whole integer remains, like a read would.
    void skipInteger() noexcept
    {
        if (remaining() >= 4)
            cur_ += 4;
        else
            overran_ = true;
    }

    // The next n bytes, or an empty view (and the cursor at the end) when fewer remain.
    std::string_view field(std::size_t n) noexcept
    {
        if (remaining() < n) {
            cur_ = end_;
            overran_ = true;
            return {};
        }
        std::string_view v(reinterpret_cast<const char*>(cur_), n);
        cur_ += n;
        return v;
    }

private:
    const std::uint8_t* begin_;
    const std::uint8_t* cur_;
    const std::uint8_t* end_;
    bool overran_ = false;
};

} // namespace corvanta::song::gp
