// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The end of a text file read by seeking, so a log that has grown large is
// never read whole to show its last lines. Blocking: call it off the
// interface thread.
namespace TextFileTail {

// Far more than the few hundred lines a tail shows.
constexpr qint64 DefaultMaxBytes = 512 * 1024;

struct Outcome {
    bool exists = false;
    // At most maxBytes from the end. When the file is longer, the bytes
    // start after the first line break of that window: no cut line and no
    // cut character.
    QByteArray bytes;
    // Why the file could not be read (no permission, a folder, …).
    std::optional<QString> error;
};

Outcome read(const QString &path, qint64 maxBytes = DefaultMaxBytes);

} // namespace TextFileTail
