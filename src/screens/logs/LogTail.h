// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <optional>

// Reading and emptying the core's diagnostic log. Blocking file access:
// callers run these on a worker thread.
class LogTail {
public:
    static constexpr int kDefaultLines = 200;

    struct Outcome {
        bool exists = false;
        // The last lines joined with "\n"; empty when the file is missing.
        QString text;
        // Why the file could not be read (not valid UTF-8, no permission, …).
        std::optional<QString> error;
    };

    // The last maxLines lines of the file at path, decoded as UTF-8. Lines
    // end at "\n" (a "\r" before it is dropped); a final line break does not
    // start another line.
    static Outcome read(const QString &path, int maxLines = kDefaultLines);
    // Empties the file when it exists; true unless that failed.
    static bool truncate(const QString &path);
};
