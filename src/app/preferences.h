#pragma once

#include "core/preferences.h"

#include <QSettings>
#include <QVariant>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace corvanta::app {

using core::MemoryPreferences;
using core::Preferences;

// The program's store: QSettings in the native format, named by the application identifier.
// Reads and writes go to an in-memory copy loaded at start, so that any thread may use the store
// without touching the disk; changed keys are written back by Flush, which the application runs
// on a short timer on the UI thread and once more at close.
class QSettingsPreferences final : public Preferences
{
public:
    // `organization` and `application` name the store (the config folder and the identifier).
    QSettingsPreferences(const QString& organization, const QString& application);
    // Writes what is still pending.
    ~QSettingsPreferences() override;

    std::string String(std::string_view key, std::string_view fallback) const override;
    bool Bool(std::string_view key, bool fallback) const override;
    std::int64_t Int(std::string_view key, std::int64_t fallback) const override;
    void SetString(std::string_view key, std::string_view value) override;
    void SetBool(std::string_view key, bool value) override;
    void SetInt(std::string_view key, std::int64_t value) override;
    void Remove(std::string_view key) override;

    // Writes every change made since the last flush to disk. Cheap when nothing changed.
    void Flush();
    bool HasPending() const;

private:
    std::optional<QVariant> lookup(std::string_view key) const;
    void put(std::string_view key, std::optional<QVariant> value);

    // Guards values_ and pending_. Never held while the disk is written.
    mutable std::mutex mu_;
    std::map<std::string, QVariant, std::less<>> values_;
    // Keys changed since the last flush: a value to write, or nothing for a removal.
    std::map<std::string, std::optional<QVariant>, std::less<>> pending_;

    // Guards settings_: one flush at a time.
    std::mutex diskMu_;
    std::unique_ptr<QSettings> settings_;
};

} // namespace corvanta::app
