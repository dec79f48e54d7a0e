// SPDX-License-Identifier: MIT
#include "SettingsPreferencesStore.h"

#include "util/ConsoleLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString defaultPath()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return dir + QStringLiteral("/preferences.ini");
}

// A line QSettings' INI reader would take for something: not blank, not a
// comment, not a section header.
bool hasContentLine(const QByteArray &text)
{
    for (const QByteArray &raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (!line.isEmpty() && !line.startsWith(';') && !line.startsWith('#') && !line.startsWith('['))
            return true;
    }
    return false;
}

// The INI reader forgives nearly everything and then reads nothing: a file
// it rejects, one with NUL bytes, or one with content but not a single key
// is not a preferences file any more.
bool isUnreadable(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false; // not ours to judge; QSettings reports it
    const QByteArray text = file.readAll();
    if (text.contains('\0'))
        return true;
    QSettings probe(path, QSettings::IniFormat);
    return probe.status() == QSettings::FormatError || (probe.allKeys().isEmpty() && hasContentLine(text));
}

void keepAside(const QString &path)
{
    const QString backup = path + QStringLiteral(".corrupt-")
                           + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    if (QFile::rename(path, backup)) {
        consoleLog(QStringLiteral("[preferences] %1 could not be read; kept as %2, starting from the defaults")
                       .arg(path, backup));
        return;
    }
    consoleLog(
        QStringLiteral("[preferences] %1 could not be read and could not be kept aside; starting from the defaults")
            .arg(path));
    QFile::remove(path);
}

// Readies the file before QSettings sees it: the folder exists, a corrupt
// file is kept aside, and the file exists owner-only before its first
// write (QSettings saves through a new file that keeps the old one's
// permissions, so the keys it holds are never readable by others).
QString prepared(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (QFile::exists(path) && isUnreadable(path))
        keepAside(path);
    if (!QFile::exists(path)) {
        QFile created(path);
        if (created.open(QIODevice::WriteOnly, OwnerOnly))
            created.close();
    }
    QFile::setPermissions(path, OwnerOnly);
    return path;
}

// QSettings tells only that a write failed, not why: a trial save of about
// the file's size, never committed, meets the same refusal and names it.
QString whyUnwritable(const QString &path)
{
    QSaveFile trial(path);
    trial.setDirectWriteFallback(false);
    if (!trial.open(QIODevice::WriteOnly))
        return trial.errorString();
    const QByteArray filler(QFileInfo(path).size() + 4096, '\n');
    if (trial.write(filler) != filler.size() || !trial.flush())
        return trial.errorString();
    trial.cancelWriting();
    return QStringLiteral("%1 could not be written").arg(QDir::toNativeSeparators(path));
}

} // namespace

SettingsPreferencesStore::SettingsPreferencesStore(const QString &filePath)
    : m_settings(
        std::make_unique<QSettings>(prepared(filePath.isEmpty() ? defaultPath() : filePath), QSettings::IniFormat))
{
}

bool SettingsPreferencesStore::contains(const QString &key) const
{
    return m_settings->contains(key);
}

QVariant SettingsPreferencesStore::value(const QString &key) const
{
    return m_settings->value(key);
}

void SettingsPreferencesStore::setValue(const QString &key, const QVariant &value)
{
    m_settings->setValue(key, value);
    flush();
}

void SettingsPreferencesStore::remove(const QString &key)
{
    m_settings->remove(key);
    flush();
}

QStringList SettingsPreferencesStore::keys() const
{
    return m_settings->allKeys();
}

void SettingsPreferencesStore::flush()
{
    if (m_settings->status() == QSettings::NoError) {
        m_settings->sync();
    } else {
        // A QSettings keeps its first error for good. A fresh one on the
        // same file shares the values not yet written (Qt keeps one state
        // per file while any QSettings holds it), writes them as it opens
        // and reports this attempt alone.
        auto fresh = std::make_unique<QSettings>(m_settings->fileName(), QSettings::IniFormat);
        m_settings = std::move(fresh);
    }
    const QString path = m_settings->fileName();
    if (m_settings->status() == QSettings::NoError) {
        QFile::setPermissions(path, OwnerOnly);
        if (!writeStatus().ok())
            consoleLog(QStringLiteral("[preferences] %1 written again").arg(path));
        writeStatus().report({});
        return;
    }
    const QString reason = whyUnwritable(path);
    if (reason != writeStatus().failure())
        consoleLog(QStringLiteral("[preferences] could not write %1: %2; the changes are kept until a write succeeds")
                       .arg(path, reason));
    writeStatus().report(reason);
}
