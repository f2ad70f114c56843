#pragma once

#include <cstdint>

namespace corvanta::playback {

// A 0-based measure index and beat index within it; -1, -1 means none.
struct Position
{
    std::int64_t measure = -1;
    std::int64_t beat = -1;

    bool valid() const { return measure >= 0; }
    bool operator==(const Position&) const = default;
};

} // namespace corvanta::playback
