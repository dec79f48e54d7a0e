// SPDX-License-Identifier: MIT
#include "TunnelConfig.h"

#include "util/JsonText.h"

#include "BuildConfig.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace {

[[noreturn]] void wrongKind(const char *key, const char *expected)
{
    throw TunnelConfigError(std::string("\"") + key + "\" must be " + expected);
}

bool absent(const QJsonObject &map, const char *key)
{
    const QJsonValue v = map.value(QLatin1String(key));
    return v.isUndefined() || v.isNull();
}

QString readText(const QJsonObject &map, const char *key, const QString &fallback)
{
    if (absent(map, key))
        return fallback;
    const QJsonValue v = map.value(QLatin1String(key));
    if (!v.isString())
        wrongKind(key, "a string");
    return v.toString();
}

bool readBool(const QJsonObject &map, const char *key, bool fallback)
{
    if (absent(map, key))
        return fallback;
    const QJsonValue v = map.value(QLatin1String(key));
    if (!v.isBool())
        wrongKind(key, "a boolean");
    return v.toBool();
}

qint64 readInt(const QJsonObject &map, const char *key, qint64 fallback)
{
    if (absent(map, key))
        return fallback;
    const QJsonValue v = map.value(QLatin1String(key));
    const double d = v.toDouble();
    if (!v.isDouble() || std::trunc(d) != d || std::abs(d) > 9.0e15)
        wrongKind(key, "an integer");
    return static_cast<qint64>(d);
}

QStringList readList(const QJsonObject &map, const char *key)
{
    if (absent(map, key))
        return {};
    const QJsonValue v = map.value(QLatin1String(key));
    if (!v.isArray())
        wrongKind(key, "a list of strings");
    QStringList out;
    const QJsonArray itemArray = v.toArray();
    for (const QJsonValue &item : itemArray) {
        if (!item.isString())
            wrongKind(key, "a list of strings");
        out << item.toString();
    }
    return out;
}

} // namespace

QString TunnelConfig::defaultSni()
{
    return QString::fromUtf8(BuildConfig::defaultSni);
}

QString TunnelConfig::defaultApiBaseUrl()
{
    return QString::fromUtf8(BuildConfig::defaultApiBaseUrl);
}

QJsonObject TunnelConfig::toMap() const
{
    // QJsonObject sorts its keys; toJson() writes the documented order itself.
    QJsonObject m;
    m.insert(QStringLiteral("server"), server);
    m.insert(QStringLiteral("transport"), transport);
    m.insert(QStringLiteral("sni"), sni);
    m.insert(QStringLiteral("fingerprint"), fingerprint);
    m.insert(QStringLiteral("user_id"), userId);
    m.insert(QStringLiteral("psk"), psk);
    m.insert(QStringLiteral("listen"), listen);
    m.insert(QStringLiteral("rotation_threshold_kb"), rotationThresholdKb);
    m.insert(QStringLiteral("traffic_profile"), trafficProfile);
    m.insert(QStringLiteral("dns_upstream"), dnsUpstream);
    m.insert(QStringLiteral("disable_ipv6"), disableIpv6);
    m.insert(QStringLiteral("system_kill_switch"), systemKillSwitch);
    m.insert(QStringLiteral("dns_listen"), dnsListen);
    m.insert(QStringLiteral("split_tunnel_mode"), splitTunnelMode);
    m.insert(QStringLiteral("split_tunnel_cidrs"), QJsonArray::fromStringList(splitTunnelCidrs));
    m.insert(QStringLiteral("split_tunnel_domains"), QJsonArray::fromStringList(splitTunnelDomains));
    m.insert(QStringLiteral("kill_switch"), killSwitch);
    if (!tlsFingerprintOverride.isEmpty())
        m.insert(QStringLiteral("tls_fingerprint_override"), tlsFingerprintOverride);
    m.insert(QStringLiteral("skew_check_url"), defaultApiBaseUrl());
    return m;
}

QByteArray TunnelConfig::toJsonUtf8() const
{
    QByteArray out;
    out.reserve(512);
    appendJson(out);
    return out;
}

void TunnelConfig::appendJson(QByteArray &out) const
{
    // Written directly in the documented key order: saving thousands of
    // configurations must not build a QJsonObject for each.
    static const QByteArray skewCheckUrl = [] {
        QByteArray text;
        JsonText::appendString(text, defaultApiBaseUrl());
        return text;
    }();
    out += '{';
    bool first = true;
    const auto text = [&out, &first](const char *key, const QString &value) {
        JsonText::appendKey(out, QLatin1String(key), first);
        JsonText::appendString(out, value);
    };
    const auto flag = [&out, &first](const char *key, bool value) {
        JsonText::appendKey(out, QLatin1String(key), first);
        out += value ? "true" : "false";
    };
    const auto list = [&out, &first](const char *key, const QStringList &values) {
        JsonText::appendKey(out, QLatin1String(key), first);
        out += '[';
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (i > 0)
                out += ',';
            JsonText::appendString(out, values.at(i));
        }
        out += ']';
    };
    text("server", server);
    text("transport", transport);
    text("sni", sni);
    text("fingerprint", fingerprint);
    text("user_id", userId);
    text("psk", psk);
    text("listen", listen);
    JsonText::appendKey(out, QLatin1String("rotation_threshold_kb"), first);
    out += QByteArray::number(rotationThresholdKb);
    text("traffic_profile", trafficProfile);
    text("dns_upstream", dnsUpstream);
    flag("disable_ipv6", disableIpv6);
    flag("system_kill_switch", systemKillSwitch);
    text("dns_listen", dnsListen);
    text("split_tunnel_mode", splitTunnelMode);
    list("split_tunnel_cidrs", splitTunnelCidrs);
    list("split_tunnel_domains", splitTunnelDomains);
    flag("kill_switch", killSwitch);
    if (!tlsFingerprintOverride.isEmpty())
        text("tls_fingerprint_override", tlsFingerprintOverride);
    JsonText::appendKey(out, QLatin1String("skew_check_url"), first);
    out += skewCheckUrl;
    out += '}';
}

QString TunnelConfig::toJson() const
{
    return QString::fromUtf8(toJsonUtf8());
}

TunnelConfig TunnelConfig::fromMap(const QJsonObject &map)
{
    TunnelConfig c;
    c.server = readText(map, "server", c.server);
    c.transport = readText(map, "transport", c.transport);
    c.sni = readText(map, "sni", c.sni);
    c.fingerprint = readText(map, "fingerprint", c.fingerprint);
    c.userId = readText(map, "user_id", c.userId);
    c.psk = readText(map, "psk", c.psk);
    c.listen = readText(map, "listen", c.listen);
    c.rotationThresholdKb = readInt(map, "rotation_threshold_kb", c.rotationThresholdKb);
    c.trafficProfile = readText(map, "traffic_profile", c.trafficProfile);
    c.dnsUpstream = readText(map, "dns_upstream", c.dnsUpstream);
    c.disableIpv6 = readBool(map, "disable_ipv6", c.disableIpv6);
    c.systemKillSwitch = readBool(map, "system_kill_switch", c.systemKillSwitch);
    c.dnsListen = readText(map, "dns_listen", c.dnsListen);
    c.splitTunnelMode = readText(map, "split_tunnel_mode", c.splitTunnelMode);
    c.splitTunnelCidrs = readList(map, "split_tunnel_cidrs");
    c.splitTunnelDomains = readList(map, "split_tunnel_domains");
    c.killSwitch = readBool(map, "kill_switch", c.killSwitch);
    c.tlsFingerprintOverride = readText(map, "tls_fingerprint_override", c.tlsFingerprintOverride);
    return c;
}

TunnelConfig TunnelConfig::copyWith(bool disableIpv6_, const QString &dnsUpstream_, bool killSwitch_,
                                    bool systemKillSwitch_, const QString &tlsFingerprintOverride_,
                                    const std::optional<QString> &splitTunnelMode_,
                                    const std::optional<QStringList> &splitTunnelCidrs_,
                                    const std::optional<QStringList> &splitTunnelDomains_) const
{
    TunnelConfig c = *this;
    c.disableIpv6 = disableIpv6_;
    c.dnsUpstream = dnsUpstream_;
    c.killSwitch = killSwitch_;
    c.systemKillSwitch = systemKillSwitch_;
    c.tlsFingerprintOverride = tlsFingerprintOverride_;
    if (splitTunnelMode_)
        c.splitTunnelMode = *splitTunnelMode_;
    if (splitTunnelCidrs_)
        c.splitTunnelCidrs = *splitTunnelCidrs_;
    if (splitTunnelDomains_)
        c.splitTunnelDomains = *splitTunnelDomains_;
    return c;
}
