// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The connect screen's figures as text: uptime, traffic, ping and the
// trust card's and location chip's values. `SessionFormat.uptime(...)` in QML.
class SessionFormat : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum class PingLevel { Pending, Good, Slow, Failed };
    Q_ENUM(PingLevel)

    // "--:--:--" unless connected with a start time; else hours (not
    // capped), minutes and seconds, each at least two digits.
    Q_INVOKABLE static QString uptime(bool connected, const QDateTime &since, const QDateTime &now);
    // "—" unless connected with a sample; else B, KB, MB (one decimal) or GB
    // (two decimals).
    Q_INVOKABLE static QString bytes(bool connected, bool hasSample, qint64 count);
    // A latency entry: none yet, below 200 ms, 200 ms or more, failed (0 or less).
    Q_INVOKABLE static SessionFormat::PingLevel pingLevel(const QVariant &latencyMs);
    Q_INVOKABLE static QString pingText(const QVariant &latencyMs, bool russian);
    // "DE · host:port", or just the server when no country code is known:
    // the port stays, as servers often share one host.
    Q_INVOKABLE static QString exitText(const QString &countryCode, const QString &server);
    // The location chip's label for the active configuration, if any.
    Q_INVOKABLE static QString regionLabel(bool hasActive, const QString &sni, const QString &countryCode,
                                           const QString &city, bool russian);
};
