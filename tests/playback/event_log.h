#pragma once

#include "core/clock.h"
#include "core/event_bus.h"
#include "playback/payloads.h"

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace corvanta::playback::testing {

// Records every event the sequencer and the transport publish, with the clock's time at the
// moment of publication.
class EventLog
{
public:
    struct Entry
    {
        std::string name;
        core::EventData data;
        std::chrono::nanoseconds at;
    };

    EventLog(core::EventBus& bus, core::Clock& clock) : bus_(bus), clock_(clock)
    {
        for (std::string_view name :
             {kPlaybackStartEvent, kPlaybackStopEvent, kPlaybackSeekEvent, kBeatEvent,
              kBeatInMeasureEvent, kNoteEvent, kMetronomePulseEvent, kCountInEvent}) {
            ids_.emplace_back(std::string(name),
                              bus.On(name, [this, n = std::string(name)](const core::EventData& d) {
                                  const auto at = clock_.Now();
                                  std::lock_guard lock(mu_);
                                  entries_.push_back(Entry{n, d, at});
                              }));
        }
    }
    ~EventLog()
    {
        for (auto& [name, id] : ids_)
            bus_.Off(name, id);
    }

    std::vector<Entry> entries() const
    {
        std::lock_guard lock(mu_);
        return entries_;
    }

    std::vector<Entry> named(std::string_view name) const
    {
        std::vector<Entry> out;
        for (const Entry& e : entries())
            if (e.name == name)
                out.push_back(e);
        return out;
    }

    void clear()
    {
        std::lock_guard lock(mu_);
        entries_.clear();
    }

private:
    core::EventBus& bus_;
    core::Clock& clock_;
    std::vector<std::pair<std::string, std::int64_t>> ids_;
    // Guards entries_: the worker appends while the test may read.
    mutable std::mutex mu_;
    std::vector<Entry> entries_;
};

// An integer field of a payload; fails the lookup loudly through at().
inline std::int64_t intField(const core::EventData& d, const char* key)
{
    return d->at(key).asInt();
}

} // namespace corvanta::playback::testing
