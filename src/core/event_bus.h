#pragma once

#include "core/event_data.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace corvanta::core {

using Handler = std::function<void(const EventData&)>;

// The one synchronous publish/subscribe channel of the process. Emit calls every handler
// subscribed to a name, in subscription order, on the publishing thread.
class EventBus
{
public:
    EventBus() = default;
    EventBus(const EventBus&) = delete;
    EventBus& operator=(const EventBus&) = delete;

    // Subscribes `handler` to `name`; returns the subscription id (the first is 1).
    std::int64_t On(std::string_view name, Handler handler);
    // Removes subscription `id` from `name`; does nothing when it is not there.
    void Off(std::string_view name, std::int64_t id);
    // Calls every handler of `name` with `data`, from a snapshot taken when the emit starts.
    void Emit(std::string_view name, const EventData& data) const;

private:
    struct Entry
    {
        std::int64_t id;
        std::shared_ptr<const Handler> handler;
    };
    // A name's handler list is never changed in place: On and Off publish a new list, so that
    // taking a snapshot is one reference-count increment under the read lock.
    using List = std::vector<Entry>;

    struct StringHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept
        {
            return std::hash<std::string_view>{}(s);
        }
    };

    // Guards handlers_ and nextID_. Held only to change a list or to copy a list's reference.
    mutable std::shared_mutex mu_;
    std::unordered_map<std::string, std::shared_ptr<const List>, StringHash, std::equal_to<>>
        handlers_;
    std::int64_t nextID_ = 0;
};

} // namespace corvanta::core
