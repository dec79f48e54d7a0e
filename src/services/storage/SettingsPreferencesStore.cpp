// SPDX-License-Identifier: MIT
#include "SettingsPreferencesStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString defaultPath()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return dir + QStringLiteral("/preferences.ini");
}
} // namespace

SettingsPreferencesStore::SettingsPreferencesStore(const QString &filePath)
    : m_settings(filePath.isEmpty() ? defaultPath() : filePath, QSettings::IniFormat)
{
    QDir().mkpath(QFileInfo(m_settings.fileName()).absolutePath());
}

bool SettingsPreferencesStore::contains(const QString &key) const
{
    return m_settings.contains(key);
}

QVariant SettingsPreferencesStore::value(const QString &key) const
{
    return m_settings.value(key);
}

void SettingsPreferencesStore::setValue(const QString &key, const QVariant &value)
{
    m_settings.setValue(key, value);
    flush();
}

void SettingsPreferencesStore::remove(const QString &key)
{
    m_settings.remove(key);
    flush();
}

QStringList SettingsPreferencesStore::keys() const
{
    return m_settings.allKeys();
}

void SettingsPreferencesStore::flush()
{
    m_settings.sync();
    QFile::setPermissions(m_settings.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
