// SPDX-License-Identifier: MIT
#include "ReferralsInfo.h"

#include "services/account/JsonFields.h"
#include "services/account/ResponseTypeException.h"

#include <QJsonArray>
#include <QVariant>

#include <algorithm>
#include <climits>

namespace {

// Reads the referral code, the invited users and three counters from the referrals answer. Each
// counter passes through this helper, which limits the 64-bit JSON number to the range of int
// before the cast.
int count(const QJsonObject &json, const QString &key)
{
    return static_cast<int>(std::clamp<qint64>(JsonFields::optionalInteger(json, key), INT_MIN, INT_MAX));
}

} // namespace

ReferralsInfo ReferralsInfo::fromJson(const QJsonObject &json)
{
    ReferralsInfo info;
    info.referralCode = JsonFields::optionalString(json, QStringLiteral("referral_code"));
    const QJsonValue invited = json.value(QStringLiteral("invited"));
    if (!invited.isUndefined() && !invited.isNull()) {
        // Absent or null leaves the list empty, but a value of another type fails the whole
        // answer.
        if (!invited.isArray())
            throw ResponseTypeException(QStringLiteral("invited is not a list"));
        const QJsonArray entryArray = invited.toArray();
        for (const QJsonValue &entry : entryArray) {
            // Entries that are not objects are skipped without an error, so a list of three with
            // one text in it gives two users.
            if (entry.isObject())
                info.invited.append(ReferredUser::fromJson(entry.toObject()));
        }
    }
    // Taken from the answer and not from the list's length, so the two may differ.
    info.invitedCount = count(json, QStringLiteral("invited_count"));
    info.pendingRewards = count(json, QStringLiteral("pending_rewards"));
    info.grantedRewards = count(json, QStringLiteral("granted_rewards"));
    return info;
}
