#pragma once

#include "audio/voice_engine.h"
#include "core/event_bus.h"
#include "core/event_data.h"

#include <cstdint>

namespace corvanta::audio {

// The keys the count-in is clicked on: a higher one on the bar's first click, so the player
// hears where the bar begins.
inline constexpr int kCountInAccentKey = 84;
inline constexpr int kCountInKey = 77;
inline constexpr std::int64_t kCountInClickMs = 70;

// Plays one `playback.count_in` click through `engine`: a short high note, louder on the first
// click. Payloads without a click number are ignored.
void playCountInClick(VoiceEngine& engine, const core::EventData& payload);

// Subscribes the count-in clicks to `bus`; returns the subscription. `engine` must outlive it.
std::int64_t InstallCountInVoice(core::EventBus& bus, VoiceEngine& engine);

} // namespace corvanta::audio
