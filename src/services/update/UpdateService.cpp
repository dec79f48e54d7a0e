// SPDX-License-Identifier: MIT
#include "UpdateService.h"

#include "services/account/HttpRequest.h"
#include "services/account/HttpResponse.h"

#include <QUrl>

#include <array>

namespace {

using VersionParts = std::array<qint64, 3>;

// A piece of ASCII digits that fits in 64 bits; anything else counts as 0.
qint64 numericPart(const QString &piece)
{
    if (piece.isEmpty())
        return 0;
    // toLongLong alone would accept a sign or surrounding spaces, so the characters are checked
    // first; "+5" and "3b" both count as 0.
    for (const QChar c : piece) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    }
    bool ok = false;
    const qint64 value = piece.toLongLong(&ok);
    return ok ? value : 0;
}

VersionParts versionParts(const QString &version)
{
    QString core = version.trimmed();
    // Drops the suffixes, so "1.4.0-beta+7" becomes "1.4.0" and a pre-release compares equal to
    // its release.
    core = core.section(QLatin1Char('+'), 0, 0);
    core = core.section(QLatin1Char('-'), 0, 0);
    const QStringList pieces = core.split(QLatin1Char('.'));
    VersionParts parts{0, 0, 0};
    for (qsizetype i = 0; i < qsizetype(parts.size()) && i < pieces.size(); ++i)
        parts[i] = numericPart(pieces[i]);
    return parts;
}

std::optional<UpdateInfo> latestFrom(const HttpResponse &response)
{
    // Checked before the body is parsed, so an error page that is not JSON gives no answer instead
    // of an exception.
    if (response.status != 200)
        return std::nullopt;
    return UpdateInfo::fromAnswer(response.body);
}

} // namespace

UpdateService::UpdateService(QString baseUrl, std::chrono::milliseconds headerLimit, QObject *parent)
    : QObject(parent), m_baseUrl(std::move(baseUrl)), m_client(headerLimit)
{
}

// The platform is taken by value so the coroutine owns it, but m_client is a member: the service
// must outlive the request.
QCoro::Task<std::optional<UpdateInfo>> UpdateService::fetchLatest(QString platform)
{
    HttpRequest request;
    // The tag is one path segment whatever it contains.
    request.url = QUrl(m_baseUrl + QStringLiteral("/v1/public/updates/")
                       + QString::fromLatin1(QUrl::toPercentEncoding(platform)));
    request.headers.append({QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")});
    const HttpResponse response = co_await m_client.send(request);
    co_return latestFrom(response);
}

qint64 UpdateService::compareVersions(const QString &a, const QString &b)
{
    const VersionParts left = versionParts(a);
    const VersionParts right = versionParts(b);
    // The first differing part decides, as a number: "1.10.0" against "1.9.5" gives 10 - 9 = 1.
    // Parts are never negative, so the subtraction cannot overflow.
    for (size_t i = 0; i < left.size(); ++i) {
        if (left[i] != right[i])
            return left[i] - right[i];
    }
    return 0;
}

bool UpdateService::isNewer(const QString &candidate, const QString &current)
{
    return compareVersions(candidate, current) > 0;
}
