// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

// One payment of the account, from "/v1/me/billing/payments".
struct PaymentRecord {
    Q_GADGET
    Q_PROPERTY(QString provider MEMBER provider CONSTANT)
    Q_PROPERTY(qint64 amountCents MEMBER amountCents CONSTANT)
    Q_PROPERTY(QString currency MEMBER currency CONSTANT)
    Q_PROPERTY(QString status MEMBER status CONSTANT)
    Q_PROPERTY(QDateTime createdAt MEMBER createdAt CONSTANT)

public:
    QString id;
    QString provider;
    qint64 amountCents = 0;
    QString currency;
    // "succeeded", "refunded", "failed" or another text.
    QString status;
    QDateTime createdAt;

    // "id" (text) is required; "subscription_id" (text) is read and not
    // kept; "created_at" must be a date.
    static PaymentRecord fromJson(const QJsonObject &json);
    // The answer's "payments" in server order (absent: none).
    static QList<PaymentRecord> listFromJson(const QJsonObject &answer);

    bool operator==(const PaymentRecord &other) const = default;
};

Q_DECLARE_METATYPE(PaymentRecord)
