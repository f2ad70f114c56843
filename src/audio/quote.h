#pragma once

#include "core/quote.h"

namespace corvanta::audio {

using core::quoted;

} // namespace corvanta::audio
