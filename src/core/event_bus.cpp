/*
 * Keeps, per event name, a handler list that is never edited: On and Off build a new list under
 * the write lock and swap the pointer in. Emit copies the pointer under a read lock and calls the
 * handlers after releasing it, so a handler may subscribe or unsubscribe while an emit runs, and
 * that emit keeps its snapshot.
 */
#include "core/event_bus.h"

#include <mutex>

namespace corvanta::core {

std::int64_t EventBus::On(std::string_view name, Handler handler)
{
    auto h = std::make_shared<const Handler>(std::move(handler));
    std::unique_lock lock(mu_);
    // Ids come from one counter shared by every name, so no id is handed out twice.
    const std::int64_t id = ++nextID_;
    auto& slot = handlers_[std::string(name)];
    // Copying leaves any list an emit already holds unchanged.
    auto next = slot ? std::make_shared<List>(*slot) : std::make_shared<List>();
    next->push_back(Entry{id, std::move(h)});
    slot = std::move(next);
    return id;
}

void EventBus::Off(std::string_view name, std::int64_t id)
{
    std::shared_ptr<const List> old; // released after the lock
    std::unique_lock lock(mu_);
    auto it = handlers_.find(name);
    if (it == handlers_.end() || !it->second)
        return;
    const List& cur = *it->second;
    for (std::size_t i = 0; i < cur.size(); ++i) {
        if (cur[i].id != id)
            continue;
        // The new list holds every entry but this one, in the same order.
        auto next = std::make_shared<List>();
        next->reserve(cur.size() - 1);
        next->insert(next->end(), cur.begin(), cur.begin() + static_cast<std::ptrdiff_t>(i));
        next->insert(next->end(), cur.begin() + static_cast<std::ptrdiff_t>(i) + 1, cur.end());
        old = std::move(it->second);
        it->second = std::move(next);
        return;
    }
}

void EventBus::Emit(std::string_view name, const EventData& data) const
{
    std::shared_ptr<const List> snapshot;
    {
        std::shared_lock lock(mu_);
        auto it = handlers_.find(name);
        if (it == handlers_.end())
            return;
        snapshot = it->second;
    }
    if (!snapshot)
        return;
    // No lock is held here, so handlers may call On, Off or Emit; their changes show in the next
    // emit, not this one.
    for (const Entry& e : *snapshot)
        (*e.handler)(data);
}

} // namespace corvanta::core
