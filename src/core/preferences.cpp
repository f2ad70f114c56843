/*
 * Implements the in-memory store as one sorted map from key to a string, bool or integer. A single
 * mutex is held for the whole of every read, write, removal and copy.
 */
#include "core/preferences.h"

namespace corvanta::core {

namespace {

template <typename T>
T read(const MemoryPreferences::Entries& values, std::string_view key, T fallback)
{
    // A key stored under another type reads as the fallback: after SetInt("k", 3), Bool("k", true)
    // returns true.
    auto it = values.find(key);
    if (it == values.end() || !std::holds_alternative<T>(it->second))
        return fallback;
    return std::get<T>(it->second);
}

} // namespace

std::string MemoryPreferences::String(std::string_view key, std::string_view fallback) const
{
    std::lock_guard lock(mu_);
    return read<std::string>(values_, key, std::string(fallback));
}

bool MemoryPreferences::Bool(std::string_view key, bool fallback) const
{
    std::lock_guard lock(mu_);
    return read<bool>(values_, key, fallback);
}

std::int64_t MemoryPreferences::Int(std::string_view key, std::int64_t fallback) const
{
    std::lock_guard lock(mu_);
    return read<std::int64_t>(values_, key, fallback);
}

void MemoryPreferences::SetString(std::string_view key, std::string_view value)
{
    std::lock_guard lock(mu_);
    // insert_or_assign replaces both value and type, so a key holds the type of its last write.
    values_.insert_or_assign(std::string(key), Value(std::string(value)));
}

void MemoryPreferences::SetBool(std::string_view key, bool value)
{
    std::lock_guard lock(mu_);
    values_.insert_or_assign(std::string(key), Value(value));
}

void MemoryPreferences::SetInt(std::string_view key, std::int64_t value)
{
    std::lock_guard lock(mu_);
    values_.insert_or_assign(std::string(key), Value(value));
}

void MemoryPreferences::Remove(std::string_view key)
{
    std::lock_guard lock(mu_);
    // The map's transparent comparator lets find take the string_view as it is; an absent key
    // changes nothing.
    if (auto it = values_.find(key); it != values_.end())
        values_.erase(it);
}

MemoryPreferences::Entries MemoryPreferences::entries() const
{
    std::lock_guard lock(mu_);
    // Returned by value, so the caller's copy does not follow later writes.
    return values_;
}

} // namespace corvanta::core
