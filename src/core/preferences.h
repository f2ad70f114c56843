#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>

namespace corvanta::core {

// The per-user key-value store the program and its plugins keep their settings in. Reads take
// the value to use when the key is absent; writes take effect at once for every reader, there is
// no save step. Every operation may be called from any thread and is cheap there: nothing waits
// for the disk.
class Preferences
{
public:
    virtual ~Preferences() = default;

    virtual std::string String(std::string_view key, std::string_view fallback) const = 0;
    virtual bool Bool(std::string_view key, bool fallback) const = 0;
    virtual std::int64_t Int(std::string_view key, std::int64_t fallback) const = 0;

    virtual void SetString(std::string_view key, std::string_view value) = 0;
    virtual void SetBool(std::string_view key, bool value) = 0;
    virtual void SetInt(std::string_view key, std::int64_t value) = 0;
    virtual void Remove(std::string_view key) = 0;
};

// A store that lives in memory only, for tests and benchmarks. A value of the wrong type reads
// as the fallback, as a mistyped entry in the real store would.
class MemoryPreferences final : public Preferences
{
public:
    using Value = std::variant<std::string, bool, std::int64_t>;
    using Entries = std::map<std::string, Value, std::less<>>;

    std::string String(std::string_view key, std::string_view fallback) const override;
    bool Bool(std::string_view key, bool fallback) const override;
    std::int64_t Int(std::string_view key, std::int64_t fallback) const override;
    void SetString(std::string_view key, std::string_view value) override;
    void SetBool(std::string_view key, bool value) override;
    void SetInt(std::string_view key, std::int64_t value) override;
    void Remove(std::string_view key) override;

    // A copy of every stored entry, for tests that check what was written.
    Entries entries() const;

private:
    // Guards values_.
    mutable std::mutex mu_;
    Entries values_;
};

} // namespace corvanta::core
