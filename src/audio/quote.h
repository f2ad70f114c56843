#pragma once

#include <string>
#include <string_view>

namespace corvanta::audio {

// `s` in double quotes, with quotes, backslashes and control bytes escaped, as error texts
// show paths and chunk names.
std::string quoted(std::string_view s);

} // namespace corvanta::audio
