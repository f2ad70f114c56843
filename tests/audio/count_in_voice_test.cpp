/*
 * Checks what the count-in voice installed on an event bus plays for count-in events. A recording
 * engine stores each PlayNote call, so the test can compare the clicks heard against an expected
 * list: the accented first click, then plain ones, with nothing from malformed payloads or after
 * the handler is removed.
 */
#include "audio/count_in_voice.h"

#include "core/event_names.h"

#include <gtest/gtest.h>

#include <vector>

using namespace corvanta;
using namespace corvanta::audio;

namespace {

// One recorded PlayNote call, in PlayNote's argument order; the defaulted equality lets whole
// lists be compared.
struct Click
{
    int key;
    double velocity;
    std::int64_t ms;
    bool operator==(const Click&) const = default;
};

struct ClickRecorder final : VoiceEngine
{
    bool IsPluginOverride() const override { return false; }
    core::Status LoadSoundfontBytes(std::span<const std::uint8_t>) override { return {}; }
    void PlayNote(int note, double velocity, std::int64_t durationMs) override
    {
        played.push_back({note, velocity, durationMs});
    }
    std::vector<Click> played;
};

} // namespace

TEST(CountInVoice, FirstClickOfTheBarIsAccentedAndBadPayloadsAreSilent)
{
    core::EventBus bus;
    ClickRecorder engine;
    // The returned handler id is what Off needs to remove the voice again.
    const std::int64_t id = InstallCountInVoice(bus, engine);
    for (std::int64_t click : {1, 2, 3})
        bus.Emit(core::kCountInEvent, core::makeEventData({{"click", click}, {"clicks", 3}}));
    // Click 0, a string click, an empty map and a null payload are each expected to play nothing.
    bus.Emit(core::kCountInEvent, core::makeEventData({{"click", std::int64_t{0}}}));
    bus.Emit(core::kCountInEvent, core::makeEventData({{"click", "1"}}));
    bus.Emit(core::kCountInEvent, core::makeEventData({}));
    bus.Emit(core::kCountInEvent, nullptr);
    bus.Off(core::kCountInEvent, id);
    // Emitted after Off, so this click must not appear among the recorded ones.
    bus.Emit(core::kCountInEvent, core::makeEventData({{"click", std::int64_t{1}}}));

    const std::vector<Click> expected = {{kCountInAccentKey, 0.9, kCountInClickMs},
                                         {kCountInKey, 0.7, kCountInClickMs},
                                         {kCountInKey, 0.7, kCountInClickMs}};
    EXPECT_EQ(engine.played, expected);
}
