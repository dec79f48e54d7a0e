// SPDX-License-Identifier: MIT
#include "ConfigLink.h"

#include <QUrl>
#include <QUrlQuery>

namespace ConfigLink {

namespace {

// The user-info part exactly as written (no percent-decoding): between
// "://" and the last "@" of the authority.
QString rawUserInfo(const QString &text)
{
    const qsizetype start = text.indexOf(QStringLiteral("://"));
    if (start < 0)
        return {};
    const qsizetype authorityStart = start + 3;
    qsizetype authorityEnd = text.size();
    for (QChar stop : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = text.indexOf(stop, authorityStart);
        if (at >= 0 && at < authorityEnd)
            authorityEnd = at;
    }
    const QString authority = text.mid(authorityStart, authorityEnd - authorityStart);
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    return at < 0 ? QString() : authority.left(at);
}

void fillFromQuery(const QUrlQuery &query, const char *name, QString &field)
{
    const QString key = QLatin1String(name);
    if (query.hasQueryItem(key))
        field = query.queryItemValue(key, QUrl::FullyDecoded);
}

} // namespace

Result parse(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return Invalid{url.errorString()};
    if (url.scheme().toLower() != QLatin1String("halvex"))
        return Invalid{};
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return Invalid{QStringLiteral("missing host")};

    TunnelConfig config; // standard values for everything the link leaves out
    const int port = url.port();
    // QUrl gives an IPv6 host without its brackets; "host:port" needs them
    // back, or the port could not be told from the address.
    const QString serverHost = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    config.server = serverHost + QLatin1Char(':') + QString::number(port >= 1 ? port : 443);

    const QString userInfo = rawUserInfo(text.trimmed());
    const qsizetype firstColon = userInfo.indexOf(QLatin1Char(':'));
    const qsizetype lastColon = userInfo.lastIndexOf(QLatin1Char(':'));
    config.userId = firstColon < 0 ? userInfo : userInfo.left(firstColon);
    config.psk = lastColon < 0 ? QString() : userInfo.mid(lastColon + 1);

    const QUrlQuery query(url);
    fillFromQuery(query, "tr", config.transport);
    fillFromQuery(query, "sni", config.sni);
    fillFromQuery(query, "fp", config.fingerprint);
    fillFromQuery(query, "tp", config.trafficProfile);
    fillFromQuery(query, "dns", config.dnsUpstream);
    return config;
}

} // namespace ConfigLink
