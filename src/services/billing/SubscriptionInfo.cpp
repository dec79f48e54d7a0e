// SPDX-License-Identifier: MIT
#include "SubscriptionInfo.h"

#include "BillingFields.h"
#include "services/account/JsonFields.h"

#include <QJsonArray>

#include <algorithm>
#include <climits>

// Turns the server's subscription entries into values and picks one of them. choose() keeps the
// list entries that are objects, passes each to fromJson() and sorts the results by statusRank()
// and start time. Nothing is caught here, so an exception from one entry ends the whole choice,
// even when the other entries can be read.
SubscriptionInfo SubscriptionInfo::fromJson(const QJsonObject &json)
{
    using namespace JsonFields;
    JsonFields::requiredString(json, QStringLiteral("id"));
    optionalString(json, QStringLiteral("provider"));
    SubscriptionInfo info;
    info.planCode = optionalString(json, QStringLiteral("plan_code"));
    info.status = optionalString(json, QStringLiteral("status"), QStringLiteral("unknown"));
    info.startAt = BillingFields::requiredTime(json, QStringLiteral("start_at"));
    info.endAt = BillingFields::requiredTime(json, QStringLiteral("end_at"));
    info.autoRenew = optionalBool(json, QStringLiteral("auto_renew"));
    info.cycleMonths = static_cast<int>(
        std::clamp<qint64>(optionalInteger(json, QStringLiteral("cycle_months"), 1), INT_MIN, INT_MAX));
    info.cancelledAt = BillingFields::optionalTime(json, QStringLiteral("cancelled_at"));
    return info;
}

int SubscriptionInfo::statusRank(const QString &status)
{
    static const QStringList order{QStringLiteral("active"), QStringLiteral("trialing"), QStringLiteral("past_due"),
                                   QStringLiteral("cancelled"), QStringLiteral("expired")};
    const qsizetype rank = order.indexOf(status);
    // indexOf() gives -1 for an unlisted status, which would sort ahead of "active" if returned as
    // it is.
    return rank < 0 ? 99 : static_cast<int>(rank);
}

std::optional<SubscriptionInfo> SubscriptionInfo::choose(const QJsonObject &answer)
{
    const QJsonValue list = answer.value(QStringLiteral("subscriptions"));
    if (!list.isArray())
        return std::nullopt;
    QList<SubscriptionInfo> entries;
    const QJsonArray entryArray = list.toArray();
    for (const QJsonValue &entry : entryArray) {
        if (entry.isObject())
            entries.append(fromJson(entry.toObject()));
    }
    if (entries.isEmpty())
        return std::nullopt;
    // Stable, so entries equal in status and start keep the server's order. An "active" entry from
    // March beats a "trialing" one from May; of two "active" ones, the May start wins.
    std::stable_sort(entries.begin(), entries.end(), [](const SubscriptionInfo &a, const SubscriptionInfo &b) {
        const int rankA = statusRank(a.status);
        const int rankB = statusRank(b.status);
        if (rankA != rankB)
            return rankA < rankB;
        return a.startAt > b.startAt;
    });
    return entries.first();
}
