// SPDX-License-Identifier: MIT
#pragma once

#include "ReferredUser.h"

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

// The user's referral code, the friends invited with it and the rewards,
// from "/v1/me/referrals".
struct ReferralsInfo {
    Q_GADGET
    Q_PROPERTY(QString referralCode MEMBER referralCode CONSTANT)
    Q_PROPERTY(int invitedCount MEMBER invitedCount CONSTANT)
    Q_PROPERTY(int pendingRewards MEMBER pendingRewards CONSTANT)
    Q_PROPERTY(int grantedRewards MEMBER grantedRewards CONSTANT)

public:
    QString referralCode;
    QList<ReferredUser> invited;
    int invitedCount = 0;
    int pendingRewards = 0;
    int grantedRewards = 0;

    // Entries of "invited" that are not objects are skipped.
    static ReferralsInfo fromJson(const QJsonObject &json);

    bool operator==(const ReferralsInfo &other) const = default;
};

Q_DECLARE_METATYPE(ReferralsInfo)
