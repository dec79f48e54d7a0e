// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <optional>

// A friend who signed up with the user's referral code.
struct ReferredUser {
    Q_GADGET
    Q_PROPERTY(QString email MEMBER email CONSTANT)
    // An invalid date when unknown.
    Q_PROPERTY(QDateTime createdAt READ createdAtOrInvalid CONSTANT)
    Q_PROPERTY(QString rewardStatus MEMBER rewardStatus CONSTANT)
    Q_PROPERTY(int rewardAmount MEMBER rewardAmount CONSTANT)

public:
    QString email;
    std::optional<QDateTime> createdAt;
    // "granted", "pending" or another text.
    QString rewardStatus;
    int rewardAmount = 0;

    // "email_verified" (boolean) is read and not kept; a "created_at" text
    // that is not a date reads as none.
    static ReferredUser fromJson(const QJsonObject &json);

    QDateTime createdAtOrInvalid() const { return createdAt.value_or(QDateTime()); }

    bool operator==(const ReferredUser &other) const = default;
};

Q_DECLARE_METATYPE(ReferredUser)
