// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <optional>

// One statistics sample of the core.
struct TunnelStats {
    qint64 bytesUp = 0;
    qint64 bytesDown = 0;
    bool connected = false;
    QString connState = QStringLiteral("disconnected");

    // None when a member has the wrong kind: the whole sample is invalid.
    static std::optional<TunnelStats> fromJson(const QJsonObject &json);

    QString formattedUp() const { return formatBytes(bytesUp); }
    QString formattedDown() const { return formatBytes(bytesDown); }

    // Binary units: "1023 B", "1.5 KB", "3.2 MB", "1.00 GB".
    static QString formatBytes(qint64 bytes);

    bool operator==(const TunnelStats &) const = default;
};

Q_DECLARE_METATYPE(TunnelStats)
