// SPDX-License-Identifier: MIT
#include "UsageRoutes.h"

#include "AccountStatus.h"
#include "AuthGuard.h"
#include "Clock.h"
#include "HttpJson.h"
#include "LocationCatalog.h"
#include "StateStore.h"
#include "TimeText.h"

#include <QCryptographicHash>

#include <optional>

namespace {

// Answers two usage endpoints with traffic figures for the account behind the request. The period
// code is first turned into a bucket count and size; then the account's seed and optional script
// are copied out of the store, and the reply is built from those copies. A script takes
// precedence. Otherwise the figures are drawn by hashing the seed with a bucket start or a server
// id, so they need no storage of their own. Seed 0 stands for no traffic and gives empty lists.
struct Period {
    int buckets;
    int bucketSeconds;
};

// The product of the two numbers is the length of the period in seconds: "1d" is 24 hourly
// buckets, "7d" is 7 daily ones. The match is exact, so "7D" gives none.
std::optional<Period> periodOf(const QString &code)
{
    if (code == QLatin1String("1d"))
        return Period{24, 3600};
    if (code == QLatin1String("7d"))
        return Period{7, 86400};
    if (code == QLatin1String("30d"))
        return Period{30, 86400};
    if (code == QLatin1String("90d"))
        return Period{90, 86400};
    return std::nullopt;
}

// A stable pseudo-random number in [0, 1) for a seed and a label.
double draw(int seed, const QString &label)
{
    // The colon keeps seed and label apart: seed 1 with label "23" hashes "1:23", seed 12 with
    // label "3" hashes "12:3".
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::number(seed) + ':' + label.toUtf8(), QCryptographicHash::Sha256);
    quint32 value = 0;
    // Reads the first four digest bytes, highest first. The cast to unsigned is needed because a
    // plain char may be negative and would then set the upper bits. Bytes 80 00 00 00 give
    // 2147483648, which ends up as 0.5.
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<quint8>(digest[i]);
    // The divisor is 2^32, one more than the largest value, so the result never reaches 1.
    return value / 4294967296.0;
}

// Bytes of one bucket: 150 MB to 1.4 GB a day, spread over hours.
qint64 bucketBytes(int seed, qint64 bucketStart, int bucketSeconds)
{
    // The bucket's start is the label, so the same bucket gets the same figure on a later call. A
    // draw of 0.5 gives 775e6 bytes a day, which an hourly bucket scales down to 32291666.
    const double daily = 150e6 + draw(seed, QString::number(bucketStart)) * 1250e6;
    return static_cast<qint64>(daily * bucketSeconds / 86400.0);
}

// On false the error response is already written and the caller must return without replying. On
// true both code and period are set, with "7d" standing in for a missing or empty parameter.
bool readPeriod(const httplib::Request &req, httplib::Response &res, QString &code, Period &period)
{
    code = HttpJson::param(req, "period");
    if (code.isEmpty())
        code = QStringLiteral("7d");
    const std::optional<Period> known = periodOf(code);
    if (!known) {
        HttpJson::error(res, 400, QStringLiteral("invalid_input"), QStringLiteral("period must be 1d, 7d, 30d or 90d"));
        return false;
    }
    period = *known;
    return true;
}

// A scripted usage answer for a period: the script's keys as they are, the
// period asked for unless the script names one, and a "series" of plain
// numbers turned into points that end with the current bucket.
QJsonObject scriptedUsage(const QJsonObject &script, const QString &code, const Period &period, const QDateTime &now)
{
    QJsonObject answer = script;
    if (!answer.contains(QLatin1String("period")))
        answer.insert("period", code);
    const QJsonArray values = script.value(QLatin1String("series")).toArray();
    // Only the first element decides: a series that starts with anything but a number, such as
    // ready-made points, is passed through untouched.
    if (values.isEmpty() || !values.first().isDouble())
        return answer;
    QJsonArray series;
    // Integer division rounds down to a bucket boundary counted from the epoch, so daily buckets
    // start at midnight UTC.
    const qint64 currentBucket = now.toSecsSinceEpoch() / period.bucketSeconds * period.bucketSeconds;
    const auto count = static_cast<qint64>(values.size());
    for (qint64 i = 0; i < count; ++i) {
        // The number of points follows the script, not the period's bucket count. Three values
        // with daily buckets on 10 May start on 8, 9 and 10 May: the offsets are 2, 1 and 0
        // buckets.
        const qint64 start = currentBucket - (count - 1 - i) * period.bucketSeconds;
        series.append(QJsonObject{{"ts", TimeText::text(QDateTime::fromSecsSinceEpoch(start, Qt::UTC))},
                                  {"bytes", values.at(static_cast<int>(i))}});
    }
    answer.insert("series", series);
    return answer;
}

} // namespace

UsageRoutes::UsageRoutes(RouteContext &context) : m_context(context) { }

void UsageRoutes::registerOn(httplib::Server &server)
{
    AuthGuard &auth = m_context.auth;
    server.Get("/api/v1/me/usage",
               auth.wrap([this](const auto &req, auto &res, const Principal &p) { usage(req, res, p); }));
    server.Get("/api/v1/me/usage/by-node",
               auth.wrap([this](const auto &req, auto &res, const Principal &p) { byNode(req, res, p); }));
}

void UsageRoutes::usage(const httplib::Request &req, httplib::Response &res, const Principal &principal)
{
    QString code;
    Period period{};
    if (!readPeriod(req, res, code, period))
        return;
    const QDateTime now = m_context.clock.now();
    // The values are returned as copies, so no pointer to the account is used once access() has
    // returned. An account that no longer exists is answered like a free one without traffic.
    const auto [seed, plan, unlimited, script] = m_context.store.access([&](ServerState &state) {
        const Account *account = state.accountById(principal.accountId);
        if (!account)
            return std::tuple(0, QStringLiteral("free"), false, QJsonObject());
        const QString plan = AccountStatus::plan(*account, now);
        return std::tuple(account->usageSeed, plan,
                          plan != QLatin1String("free") || AccountStatus::isTrial(*account, now),
                          account->usageScript.value(QLatin1String("usage")).toObject());
    });
    // An absent or empty "usage" object falls through to the drawn figures.
    if (!script.isEmpty()) {
        HttpJson::reply(res, 200, scriptedUsage(script, code, period, now));
        return;
    }

    QJsonArray series;
    qint64 total = 0;
    if (seed != 0) {
        // Aligning to the bucket keeps the labels fed to the draw equal for calls within the same
        // bucket; the raw time would change the figures every second.
        const qint64 currentBucket = now.toSecsSinceEpoch() / period.bucketSeconds * period.bucketSeconds;
        // Counts down so that the oldest bucket comes first and the current one, at i = 0, last.
        for (int i = period.buckets - 1; i >= 0; --i) {
            const qint64 start = currentBucket - static_cast<qint64>(i) * period.bucketSeconds;
            const qint64 bytes = bucketBytes(seed, start, period.bucketSeconds);
            total += bytes;
            series.append(
                QJsonObject{{"ts", TimeText::text(QDateTime::fromSecsSinceEpoch(start, Qt::UTC))}, {"bytes", bytes}});
        }
    }
    // -1 means no limit, for a paid plan or a trial. Otherwise the total of the requested period
    // is taken off the quota and clamped at 0, so exceeding it cannot be mistaken for -1.
    const qint64 remaining = unlimited ? -1 : std::max<qint64>(0, FreeQuotaBytes - total);
    HttpJson::reply(
        res, 200,
        {{"period", code}, {"total_bytes", total}, {"quota_remaining", remaining}, {"plan", plan}, {"series", series}});
}

void UsageRoutes::byNode(const httplib::Request &req, httplib::Response &res, const Principal &principal)
{
    QString code;
    Period period{};
    if (!readPeriod(req, res, code, period))
        return;
    const QDateTime now = m_context.clock.now();
    const auto [seed, scriptedRows] = m_context.store.access([&](ServerState &state) {
        const Account *account = state.accountById(principal.accountId);
        if (!account)
            return std::pair(0, QJsonValue());
        return std::pair(account->usageSeed, account->usageScript.value(QLatin1String("rows")));
    });
    // Unlike the usage script, an empty array counts as scripted here and yields no rows; only a
    // missing or non-array value leads to drawn ones.
    if (scriptedRows.isArray()) {
        HttpJson::reply(res, 200, {{"period", code}, {"rows", scriptedRows}});
        return;
    }
    QJsonArray rows;
    if (seed != 0) {
        const double periodDays = period.buckets * period.bucketSeconds / 86400.0;
        for (const CatalogServer *server : m_context.catalog.bestServers(6)) {
            // One draw per server feeds all its figures, so a server with more traffic also has
            // more connections. With a share of 0.5 over 7 days: 2.1e9 bytes down, a ninth of that
            // up, 141 connections, and last seen 12 hours ago.
            const double share = draw(seed, server->id);
            const auto down = static_cast<qint64>(share * 600e6 * periodDays);
            // A server without a known country still gets its row, with an empty region.
            const CatalogCountry *country = m_context.catalog.countryOfServer(server->id);
            rows.append(QJsonObject{{"node_id", server->id},
                                    {"hostname", server->hostname},
                                    {"region", country ? country->region : QString()},
                                    {"bytes_up", down / 9},
                                    {"bytes_down", down},
                                    {"connections", static_cast<int>(share * 40 * periodDays) + 1},
                                    {"last_seen", TimeText::text(now.addSecs(-static_cast<int>(share * 86400)))}});
        }
    }
    HttpJson::reply(res, 200, {{"period", code}, {"rows", rows}});
}
