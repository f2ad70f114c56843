/*
 * Turns each count-in event on the bus into one short click on the voice engine, accented on the
 * bar's first click.
 */
#include "audio/count_in_voice.h"

#include "core/event_names.h"

namespace corvanta::audio {

void playCountInClick(VoiceEngine& engine, const core::EventData& payload)
{
    if (!payload)
        return;
    const core::Value* click = core::find(*payload, "click");
    // Clicks count from 1, so a missing, non-integer, zero or negative click plays nothing.
    if (!click || !click->isInt() || click->asInt() < 1)
        return;
    const bool first = click->asInt() == 1;
    engine.PlayNote(first ? kCountInAccentKey : kCountInKey, first ? 0.9 : 0.7, kCountInClickMs);
}

std::int64_t InstallCountInVoice(core::EventBus& bus, VoiceEngine& engine)
{
    // The handler holds `engine` by reference.
    return bus.On(core::kCountInEvent,
                  [&engine](const core::EventData& payload) { playCountInClick(engine, payload); });
}

} // namespace corvanta::audio
