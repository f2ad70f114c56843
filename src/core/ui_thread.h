#pragma once

#include <functional>

namespace corvanta::core {

// Runs work on the UI thread: at once when called there, otherwise queued without waiting.
// The program supplies the real one; tests may run the work inline.
using RunOnUiThread = std::function<void(std::function<void()>)>;

} // namespace corvanta::core
