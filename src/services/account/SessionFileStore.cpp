// SPDX-License-Identifier: MIT
#include "SessionFileStore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

// Reads the tokens of a stored session from a JSON file and can delete that file. read() leaves
// the file in place, so a caller that imports it must call remove() itself. Constructing the store
// creates the folder, including missing parents.
SessionFileStore::SessionFileStore(const QString &appSupportDir)
    : m_path(QDir(appSupportDir).filePath(QStringLiteral("session.json")))
{
    QDir().mkpath(appSupportDir);
}

std::optional<SessionFileStore::Contents> SessionFileStore::read() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    // Text that does not parse gives a null document, which also ends here.
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject json = document.object();
    const QJsonValue access = json.value(QLatin1String("access"));
    const QJsonValue refresh = json.value(QLatin1String("refresh"));
    if (!access.isString() || !refresh.isString() || access.toString().isEmpty() || refresh.toString().isEmpty())
        return std::nullopt;
    // A missing or non-string expiry does not reject the session:
    // {"access":"a","refresh":"r","expires":5} still yields both tokens, with an empty expiry.
    const QJsonValue expires = json.value(QLatin1String("expires"));
    return Contents{access.toString(), refresh.toString(), expires.isString() ? expires.toString() : QString()};
}

void SessionFileStore::remove() const
{
    if (QFile::exists(m_path))
        QFile::remove(m_path);
}
