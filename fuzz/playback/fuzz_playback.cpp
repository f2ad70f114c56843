// libFuzzer harness: plays every song a fuzzed file gives on virtual time. The sequencer's time
// arithmetic must not overflow (UBSan) and virtual time must never run backwards; a step cap
// ends songs that are merely long.
#include "core/clock.h"
#include "core/event_bus.h"
#include "playback/playback.h"
#include "song/gp_file.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

namespace {

using namespace corvanta;

// Every wait ends at once by moving the clock to its deadline; after the cap the run is stopped.
class StepClock final : public core::Clock
{
public:
    std::chrono::nanoseconds Now() override
    {
        std::lock_guard lock(mu_);
        return now_;
    }

    bool WaitUntil(std::chrono::nanoseconds deadline, core::CancelHandle& cancel) override
    {
        {
            // Guards now_ and steps_, read by the test thread after the run.
            std::lock_guard lock(mu_);
            if (++steps_ > kMaxSteps || cancel.Cancelled())
                return false;
            // Deadlines are computed from the start plus the ticks played so far: they only
            // grow, saturating at the end of time.
            if (deadline < last_)
                __builtin_trap();
            last_ = deadline;
            if (deadline > now_)
                now_ = deadline;
        }
        return true;
    }

private:
    static constexpr int kMaxSteps = 4096;
    std::mutex mu_;
    std::chrono::nanoseconds now_{std::chrono::seconds(1)};
    std::chrono::nanoseconds last_{0};
    int steps_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto parsed = song::parseGPFile(std::span<const std::uint8_t>(data, size));
    if (!parsed.ok())
        return 0;
    auto song = std::make_shared<const song::Song>(std::move(parsed).value());
    core::EventBus bus;
    auto clock = std::make_shared<StepClock>();
    playback::Playback player(bus, clock);
    // A custom tempo from the input's first byte covers the extremes of the tick length.
    if (size > 0 && (data[0] & 1))
        player.SetCustomBPM(data[0] & 0x80 ? 1 : 100000);
    player.StartFrom(song, 0, 0);
    player.WaitForWorkers();
    player.Stop();
    return 0;
}
