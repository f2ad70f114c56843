/*
 * Formats names and paths for error texts and writes timestamped lines to standard error. quoted
 * escapes byte by byte, and logLine builds the whole line before writing it once.
 */
#include "core/quote.h"

#include <cstdio>
#include <ctime>

namespace corvanta::core {

std::string quoted(std::string_view s)
{
    std::string out = "\"";
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // Remaining control bytes and DEL become a two-digit hex escape, so byte 1 becomes
            // \x01; bytes of 0x80 and above pass unchanged, so UTF-8 text stays readable.
            if (u < 0x20 || u == 0x7f) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02x", u);
                out += buf;
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

void logLine(std::string_view text)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's struct, so concurrent calls share no conversion state.
    localtime_r(&now, &local);
    char stamp[32];
    // strftime returns the length written, or 0 if it did not fit; the stamp ends in the blank
    // before the text.
    const std::size_t n = std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &local);
    std::string line(stamp, n);
    line += text;
    line += '\n';
    // One write per line, so lines from several threads never mix.
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace corvanta::core
