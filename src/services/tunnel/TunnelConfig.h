// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

// Raised by TunnelConfig::fromMap when a present value has the wrong kind.
class TunnelConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One tunnel configuration: the server to reach and how to reach it. Stored
// as a map in the preferences and handed to the core as JSON.
struct TunnelConfig {
    QString server;
    QString transport = QStringLiteral("tls");
    QString sni = defaultSni();
    QString fingerprint = QStringLiteral("chrome");
    QString userId;
    QString psk;
    QString listen = QStringLiteral("127.0.0.1:10800");
    qint64 rotationThresholdKb = 12;
    QString trafficProfile = QStringLiteral("browsing");
    QString dnsUpstream = QStringLiteral("1.1.1.1:53");
    bool disableIpv6 = true;
    bool systemKillSwitch = false;
    QString dnsListen = QStringLiteral("127.0.0.1:53");
    QString splitTunnelMode = QStringLiteral("exclude");
    QStringList splitTunnelCidrs;
    QStringList splitTunnelDomains;
    bool killSwitch = false;
    QString tlsFingerprintOverride;

    static QString defaultSni();
    static QString defaultApiBaseUrl();

    QJsonObject toMap() const;
    QString toJson() const;
    QByteArray toJsonUtf8() const;
    // Appends the same text as toJsonUtf8() to out.
    void appendJson(QByteArray &out) const;
    // Throws TunnelConfigError for a value of the wrong kind.
    static TunnelConfig fromMap(const QJsonObject &map);

    // The user's settings laid over this configuration just before a connect.
    TunnelConfig copyWith(bool disableIpv6, const QString &dnsUpstream, bool killSwitch, bool systemKillSwitch,
                          const QString &tlsFingerprintOverride,
                          const std::optional<QString> &splitTunnelMode = std::nullopt,
                          const std::optional<QStringList> &splitTunnelCidrs = std::nullopt,
                          const std::optional<QStringList> &splitTunnelDomains = std::nullopt) const;

    bool operator==(const TunnelConfig &) const = default;
};
