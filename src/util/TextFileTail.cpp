// SPDX-License-Identifier: MIT
#include "TextFileTail.h"

#include <QFile>
#include <QFileInfo>

namespace TextFileTail {

Outcome read(const QString &path, qint64 maxBytes)
{
    Outcome outcome;
    // A missing file is no error: exists stays false and error stays unset.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return outcome;
    outcome.exists = true;
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        outcome.error = file.errorString().isEmpty() ? QStringLiteral("not a file") : file.errorString();
        return outcome;
    }
    const qint64 size = file.size();
    // One byte before the window tells whether it begins on a line.
    const qint64 start = size > maxBytes ? size - maxBytes - 1 : 0;
    if (start > 0 && !file.seek(start)) {
        outcome.error = file.errorString();
        return outcome;
    }
    // With maxBytes 10 and a size of 25, start is 14 and 11 bytes are read. If byte 14 is a line
    // break, the ten after it are all kept.
    QByteArray bytes = file.read(size > maxBytes ? maxBytes + 1 : maxBytes);
    if (file.error() != QFileDevice::NoError) {
        outcome.error = file.errorString();
        return outcome;
    }
    if (size > maxBytes) {
        // A window without a line break lies inside one long line and gives empty bytes, not a
        // fragment.
        const qsizetype firstBreak = bytes.indexOf('\n');
        bytes = firstBreak < 0 ? QByteArray() : bytes.mid(firstBreak + 1);
    }
    outcome.bytes = std::move(bytes);
    return outcome;
}

} // namespace TextFileTail
