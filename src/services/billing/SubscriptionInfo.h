// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <optional>

// One subscription of the account, from "/v1/me/billing/subscription".
// Screens read it through AccountProvider.subscription as a gadget.
struct SubscriptionInfo {
    Q_GADGET
    Q_PROPERTY(QString planCode MEMBER planCode CONSTANT)
    Q_PROPERTY(QString status MEMBER status CONSTANT)
    Q_PROPERTY(QDateTime startAt MEMBER startAt CONSTANT)
    Q_PROPERTY(QDateTime endAt MEMBER endAt CONSTANT)
    Q_PROPERTY(bool autoRenew MEMBER autoRenew CONSTANT)
    Q_PROPERTY(int cycleMonths MEMBER cycleMonths CONSTANT)
    // An invalid date when the subscription was not cancelled.
    Q_PROPERTY(QDateTime cancelledAt READ cancelledAtOrInvalid CONSTANT)
    Q_PROPERTY(bool cancelled READ cancelled CONSTANT)

public:
    QString planCode;
    QString status = QStringLiteral("unknown");
    QDateTime startAt;
    QDateTime endAt;
    bool autoRenew = false;
    int cycleMonths = 1;
    std::optional<QDateTime> cancelledAt;

    // "id" (text) is required and "provider" (text) read, neither kept;
    // "start_at" and "end_at" must be dates. A value of the wrong type
    // throws ResponseTypeException, a date that does not parse
    // ResponseFormatException.
    static SubscriptionInfo fromJson(const QJsonObject &json);

    // "active" 0, "trialing" 1, "past_due" 2, "cancelled" 3, "expired" 4,
    // anything else 99.
    static int statusRank(const QString &status);
    // The subscription the client shows, from the answer's "subscriptions":
    // the object entries ranked by status, then the newest start; none when
    // the list is absent, empty, not a list or holds no objects.
    static std::optional<SubscriptionInfo> choose(const QJsonObject &answer);

    bool cancelled() const { return cancelledAt.has_value(); }
    QDateTime cancelledAtOrInvalid() const { return cancelledAt.value_or(QDateTime()); }

    bool operator==(const SubscriptionInfo &other) const = default;
};

Q_DECLARE_METATYPE(SubscriptionInfo)
