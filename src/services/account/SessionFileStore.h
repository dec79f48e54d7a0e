// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <optional>

// The session file "session.json" in the application-support folder, left
// by older versions: read once for import, then deleted. Never written.
// It holds one JSON object with the string keys "access", "refresh" and
// "expires" (ISO-8601).
class SessionFileStore {
public:
    struct Contents {
        QString access;
        QString refresh;
        QString expires; // empty when absent
    };

    explicit SessionFileStore(const QString &appSupportDir);

    QString path() const { return m_path; }
    // None for a missing, unreadable or malformed file, or one without both tokens.
    std::optional<Contents> read() const;
    // Deletes the file when it exists; failures are ignored.
    void remove() const;

private:
    QString m_path;
};
