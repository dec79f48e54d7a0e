// SPDX-License-Identifier: MIT
#include "PassphraseFile.h"

#include "services/host/HostPlatform.h"

#include <QDir>
#include <QSaveFile>

namespace {

constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

bool isNameCharacter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-';
}

} // namespace

QString PassphraseFile::fileName(const QString &accountNumber)
{
    QString kept;
    for (const QChar c : accountNumber) {
        if (isNameCharacter(c))
            kept.append(c);
    }
    return QStringLiteral("halvex-account-") + kept + QStringLiteral(".txt");
}

QString PassphraseFile::folder(const HostPlatform &host)
{
    const QString downloads = host.downloadsDir();
    return downloads.isEmpty() ? host.documentsDir() : downloads;
}

PassphraseFile::Outcome PassphraseFile::save(const QString &folder, const QString &accountNumber, const QString &body)
{
    if (folder.isEmpty())
        return {false, QStringLiteral("no downloads or documents folder")};
    // A fresh home may have no downloads folder yet; the desktop would make
    // it on the first download, so the client does the same.
    if (!QDir().mkpath(folder))
        return {false, QStringLiteral("could not create the folder %1").arg(folder)};
    const QString path = folder + u'/' + fileName(accountNumber);
    // Written beside the target and renamed over it, so the file is never
    // seen half written and a failed write leaves an earlier one intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {false, file.errorString()};
    // Owner-only before the secret goes in; the rename keeps these rights.
    if (!file.setPermissions(OwnerOnly)) {
        file.cancelWriting();
        return {false, file.errorString()};
    }
    const QByteArray bytes = body.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return {false, file.errorString()};
    }
    if (!file.commit())
        return {false, file.errorString()};
    return {true, path};
}
