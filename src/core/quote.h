#pragma once

#include <string>
#include <string_view>

namespace corvanta::core {

// `s` in double quotes, with quotes, backslashes and control bytes escaped, as error texts and
// log lines show names and paths.
std::string quoted(std::string_view s);

// Writes one line to the process log (standard error): the local date and time
// ("2026/12/15 21:40:07"), a blank, then `text`. Safe from any thread; lines never interleave.
void logLine(std::string_view text);

} // namespace corvanta::core
