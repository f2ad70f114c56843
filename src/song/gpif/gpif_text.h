#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// Forgiving text primitives shared by the GPIF decode and mapping. Every rule of the reader that
// reads a number or a word list goes through these, so their edge cases are decided once.
namespace corvanta::song::gpif {

inline bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

inline std::string_view trim(std::string_view s)
{
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// An optional sign and decimal digits filling the whole text; anything else (including a value
// that does not fit in 64 bits) is not an integer.
inline std::optional<std::int64_t> parseInt(std::string_view s)
{
    if (s.empty())
        return std::nullopt;
    bool negative = false;
    if (s.front() == '+' || s.front() == '-') {
        negative = s.front() == '-';
        s.remove_prefix(1);
        if (s.empty())
            return std::nullopt;
    }
    std::uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (v > (UINT64_C(9223372036854775808) - digit) / 10)
            return std::nullopt;
        v = v * 10 + digit;
    }
    if (!negative && v > static_cast<std::uint64_t>(INT64_MAX))
        return std::nullopt;
    return negative ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v);
}

inline std::optional<std::int64_t> parseTrimmedInt(std::string_view s)
{
    return parseInt(trim(s));
}

// A decimal number such as 100.000000, filling the whole trimmed text.
inline std::optional<double> parseDecimal(std::string_view s)
{
    s = trim(s);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty())
        return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return v;
}

// Truncates toward zero into the model's integer range; NaN and overflow are not numbers.
inline std::optional<std::int64_t> truncateDecimal(std::optional<double> v)
{
    if (!v || !(*v > -9.2e18 && *v < 9.2e18))
        return std::nullopt;
    return static_cast<std::int64_t>(*v);
}

// Calls f for each white-space-separated word of s, in order.
template <typename F> void forEachWord(std::string_view s, F&& f)
{
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && isSpace(s[i]))
            ++i;
        const std::size_t start = i;
        while (i < s.size() && !isSpace(s[i]))
            ++i;
        if (i > start)
            f(s.substr(start, i - start));
    }
}

inline std::vector<std::string_view> words(std::string_view s)
{
    std::vector<std::string_view> out;
    forEachWord(s, [&](std::string_view w) { out.push_back(w); });
    return out;
}

inline std::string_view firstWord(std::string_view s)
{
    std::string_view first;
    std::size_t i = 0;
    while (i < s.size() && isSpace(s[i]))
        ++i;
    std::size_t j = i;
    while (j < s.size() && !isSpace(s[j]))
        ++j;
    first = s.substr(i, j - i);
    return first;
}

} // namespace corvanta::song::gpif
