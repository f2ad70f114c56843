#include "app/preferences.h"

namespace corvanta::app {

namespace {

QString qkey(std::string_view key)
{
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

QString qtext(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QSettingsPreferences::QSettingsPreferences(const QString& organization, const QString& application)
    : settings_(std::make_unique<QSettings>(organization, application))
{
}

std::string QSettingsPreferences::String(std::string_view key, std::string_view fallback) const
{
    const QVariant v = settings_->value(qkey(key));
    if (!v.isValid())
        return std::string(fallback);
    // The INI backend reads an unquoted text with commas back as a list.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(',')).toStdString();
    if (!v.canConvert<QString>())
        return std::string(fallback);
    return v.toString().toStdString();
}

bool QSettingsPreferences::Bool(std::string_view key, bool fallback) const
{
    const QVariant v = settings_->value(qkey(key));
    if (!v.isValid())
        return fallback;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // The INI backend hands booleans back as text.
    const QString s = v.toString();
    if (s == QLatin1String("true"))
        return true;
    if (s == QLatin1String("false"))
        return false;
    return fallback;
}

std::int64_t QSettingsPreferences::Int(std::string_view key, std::int64_t fallback) const
{
    const QVariant v = settings_->value(qkey(key));
    if (!v.isValid())
        return fallback;
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    return ok ? n : fallback;
}

void QSettingsPreferences::SetString(std::string_view key, std::string_view value)
{
    settings_->setValue(qkey(key), qtext(value));
    settings_->sync();
}

void QSettingsPreferences::SetBool(std::string_view key, bool value)
{
    settings_->setValue(qkey(key), value);
    settings_->sync();
}

void QSettingsPreferences::SetInt(std::string_view key, std::int64_t value)
{
    settings_->setValue(qkey(key), static_cast<qlonglong>(value));
    settings_->sync();
}

void QSettingsPreferences::Remove(std::string_view key)
{
    settings_->remove(qkey(key));
    settings_->sync();
}

std::string MemoryPreferences::String(std::string_view key, std::string_view fallback) const
{
    auto it = values_.find(key);
    if (it == values_.end() || !std::holds_alternative<std::string>(it->second))
        return std::string(fallback);
    return std::get<std::string>(it->second);
}

bool MemoryPreferences::Bool(std::string_view key, bool fallback) const
{
    auto it = values_.find(key);
    if (it == values_.end() || !std::holds_alternative<bool>(it->second))
        return fallback;
    return std::get<bool>(it->second);
}

std::int64_t MemoryPreferences::Int(std::string_view key, std::int64_t fallback) const
{
    auto it = values_.find(key);
    if (it == values_.end() || !std::holds_alternative<std::int64_t>(it->second))
        return fallback;
    return std::get<std::int64_t>(it->second);
}

void MemoryPreferences::SetString(std::string_view key, std::string_view value)
{
    values_.insert_or_assign(std::string(key), Value(std::string(value)));
}

void MemoryPreferences::SetBool(std::string_view key, bool value)
{
    values_.insert_or_assign(std::string(key), Value(value));
}

void MemoryPreferences::SetInt(std::string_view key, std::int64_t value)
{
    values_.insert_or_assign(std::string(key), Value(value));
}

void MemoryPreferences::Remove(std::string_view key)
{
    if (auto it = values_.find(key); it != values_.end())
        values_.erase(it);
}

} // namespace corvanta::app
