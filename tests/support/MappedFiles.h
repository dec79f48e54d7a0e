// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>

#include <algorithm>

// The files this process has mapped (Linux: /proc/self/maps), one path per
// mapping, in the order the kernel lists them; empty where there is no such
// list.
inline QList<QByteArray> mappedFiles()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> files;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype path = line.indexOf('/');
        if (path >= 0)
            files << line.mid(path);
    }
    return files;
}

// Whether a mapped file's path contains fragment.
inline bool mapsFileLike(const QByteArray &fragment)
{
    const QList<QByteArray> files = mappedFiles();
    return std::any_of(files.cbegin(), files.cend(), [&](const QByteArray &file) { return file.contains(fragment); });
}
