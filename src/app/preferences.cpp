/*
 * Keeps the QSettings-backed store as a locked in-memory map of values plus a map of pending
 * changes. The constructor copies every key from disk. Getters read only values_ under mu_, and
 * setters update values_ and record the key in pending_. Flush swaps pending_ out under mu_ and
 * writes it while holding only diskMu_, so reads and writes never wait for the disk.
 */
#include "app/preferences.h"

namespace corvanta::app {

namespace {

QString qtext(std::string_view text)
{
    // The explicit length is needed because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QSettingsPreferences::QSettingsPreferences(const QString& organization, const QString& application)
    : settings_(std::make_unique<QSettings>(organization, application))
{
    for (const QString& key : settings_->allKeys())
        values_.emplace(key.toStdString(), settings_->value(key));
}

QSettingsPreferences::~QSettingsPreferences()
{
    // Saves the changes not yet written.
    Flush();
}

std::optional<QVariant> QSettingsPreferences::lookup(std::string_view key) const
{
    std::lock_guard lock(mu_);
    auto it = values_.find(key);
    if (it == values_.end())
        return std::nullopt;
    // A copy is returned, so the caller holds nothing into the map after the lock is released.
    return it->second;
}

void QSettingsPreferences::put(std::string_view key, std::optional<QVariant> value)
{
    std::lock_guard lock(mu_);
    if (value)
        values_.insert_or_assign(std::string(key), *value);
    else if (auto it = values_.find(key); it != values_.end())
        values_.erase(it);
    // A removal is recorded as an empty value so that Flush deletes the key; a later change to the
    // same key replaces the earlier entry, so only the last one is written.
    pending_.insert_or_assign(std::string(key), std::move(value));
}

std::string QSettingsPreferences::String(std::string_view key, std::string_view fallback) const
{
    const std::optional<QVariant> v = lookup(key);
    if (!v || !v->isValid())
        return std::string(fallback);
    // The INI backend reads an unquoted text with commas back as a list.
    if (v->typeId() == QMetaType::QStringList)
        return v->toStringList().join(QLatin1Char(',')).toStdString();
    if (!v->canConvert<QString>())
        return std::string(fallback);
    return v->toString().toStdString();
}

bool QSettingsPreferences::Bool(std::string_view key, bool fallback) const
{
    const std::optional<QVariant> v = lookup(key);
    if (!v || !v->isValid())
        return fallback;
    if (v->typeId() == QMetaType::Bool)
        return v->toBool();
    // The INI backend hands booleans back as text.
    const QString s = v->toString();
    // Only these exact texts count; "1" or "True" give the fallback.
    if (s == QLatin1String("true"))
        return true;
    if (s == QLatin1String("false"))
        return false;
    return fallback;
}

std::int64_t QSettingsPreferences::Int(std::string_view key, std::int64_t fallback) const
{
    const std::optional<QVariant> v = lookup(key);
    if (!v || !v->isValid())
        return fallback;
    bool ok = false;
    // Text such as "42" converts; anything that does not convert gives the fallback.
    const qlonglong n = v->toLongLong(&ok);
    return ok ? n : fallback;
}

void QSettingsPreferences::SetString(std::string_view key, std::string_view value)
{
    put(key, QVariant(qtext(value)));
}

void QSettingsPreferences::SetBool(std::string_view key, bool value)
{
    put(key, QVariant(value));
}

void QSettingsPreferences::SetInt(std::string_view key, std::int64_t value)
{
    put(key, QVariant(static_cast<qlonglong>(value)));
}

void QSettingsPreferences::Remove(std::string_view key)
{
    put(key, std::nullopt);
}

bool QSettingsPreferences::HasPending() const
{
    std::lock_guard lock(mu_);
    return !pending_.empty();
}

void QSettingsPreferences::Flush()
{
    // diskMu_ is held for the whole flush so that two flushes never interleave their writes; mu_
    // is held only for the swap.
    std::lock_guard disk(diskMu_);
    std::map<std::string, std::optional<QVariant>, std::less<>> changes;
    {
        std::lock_guard lock(mu_);
        // The swap empties pending_, so changes made while the disk is written are kept for the
        // next flush.
        changes.swap(pending_);
    }
    if (changes.empty())
        return;
    for (const auto& [key, value] : changes) {
        const QString k = QString::fromStdString(key);
        if (value)
            settings_->setValue(k, *value);
        else
            settings_->remove(k);
    }
    // Writes the changes to disk now instead of leaving it to QSettings.
    settings_->sync();
}

} // namespace corvanta::app
