#pragma once

#include <QSettings>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace corvanta::app {

// The per-user key-value store the application keeps its settings in. Reads take the value to
// use when the key is absent; writes take effect at once, there is no save step.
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

// The program's store: QSettings in the native format, named by the application identifier.
class QSettingsPreferences final : public Preferences
{
public:
    // `organization` and `application` name the store (the config folder and the identifier).
    QSettingsPreferences(const QString& organization, const QString& application);

    std::string String(std::string_view key, std::string_view fallback) const override;
    bool Bool(std::string_view key, bool fallback) const override;
    std::int64_t Int(std::string_view key, std::int64_t fallback) const override;

    void SetString(std::string_view key, std::string_view value) override;
    void SetBool(std::string_view key, bool value) override;
    void SetInt(std::string_view key, std::int64_t value) override;
    void Remove(std::string_view key) override;

private:
    // Written back to disk after every change so that a crash loses nothing the user set.
    mutable std::unique_ptr<QSettings> settings_;
};

// A store that lives in memory only, for tests and benchmarks. A value of the wrong type reads
// as the fallback, as a mistyped entry in the real store would.
class MemoryPreferences final : public Preferences
{
public:
    using Value = std::variant<std::string, bool, std::int64_t>;

    std::string String(std::string_view key, std::string_view fallback) const override;
    bool Bool(std::string_view key, bool fallback) const override;
    std::int64_t Int(std::string_view key, std::int64_t fallback) const override;

    void SetString(std::string_view key, std::string_view value) override;
    void SetBool(std::string_view key, bool value) override;
    void SetInt(std::string_view key, std::int64_t value) override;
    void Remove(std::string_view key) override;

    // Every stored entry, for tests that check what was written.
    const std::map<std::string, Value, std::less<>>& entries() const { return values_; }

private:
    std::map<std::string, Value, std::less<>> values_;
};

} // namespace corvanta::app
