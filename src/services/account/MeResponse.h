// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <optional>

// The account profile from "/v1/me". Screens read it through
// AccountProvider.me as a gadget.
struct MeResponse {
    Q_GADGET
    Q_PROPERTY(QString accountId MEMBER accountId CONSTANT)
    Q_PROPERTY(QString accountNumber MEMBER accountNumber CONSTANT)
    Q_PROPERTY(bool hasPassphrase MEMBER hasPassphrase CONSTANT)
    Q_PROPERTY(bool hasPassword MEMBER hasPassword CONSTANT)
    Q_PROPERTY(QString oauthProvider MEMBER oauthProvider CONSTANT)
    Q_PROPERTY(QString email MEMBER email CONSTANT)
    Q_PROPERTY(QString plan MEMBER plan CONSTANT)
    Q_PROPERTY(bool emailVerified MEMBER emailVerified CONSTANT)
    Q_PROPERTY(int deviceCount MEMBER deviceCount CONSTANT)
    Q_PROPERTY(bool isTrial MEMBER isTrial CONSTANT)
    Q_PROPERTY(QDateTime trialEndsAt READ trialEndsAtOrInvalid CONSTANT)
    Q_PROPERTY(int trialDaysLeft MEMBER trialDaysLeft CONSTANT)
    Q_PROPERTY(bool accessLapsed READ accessLapsed CONSTANT)

public:
    QString accountId;
    QString accountNumber;
    bool hasPassphrase = false;
    bool hasPassword = false;
    QString oauthProvider;
    QString email;
    QString plan = QStringLiteral("free");
    bool emailVerified = false;
    int deviceCount = 0;
    bool isTrial = false;
    std::optional<QDateTime> trialEndsAt;
    int trialDaysLeft = 0;

    // "account_id" is required; every other key has its default when absent
    // or null. An unparsable "trial_ends_at" reads as none.
    static MeResponse fromJson(const QJsonObject &json);

    // The profile cache: exactly the keys "account_id", "email", "plan",
    // "email_verified", "device_count", "is_trial", "trial_ends_at" (ISO-8601
    // or null) and "trial_days_left".
    QJsonObject toCacheJson() const;

    // No paid access: not on a trial and on no plan or the free one.
    bool accessLapsed() const { return !isTrial && (plan.isEmpty() || plan == QLatin1String("free")); }

    QDateTime trialEndsAtOrInvalid() const { return trialEndsAt.value_or(QDateTime()); }

    bool operator==(const MeResponse &other) const = default;
};

Q_DECLARE_METATYPE(MeResponse)
