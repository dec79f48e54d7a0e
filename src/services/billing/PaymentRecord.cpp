// SPDX-License-Identifier: MIT
#include "PaymentRecord.h"

#include "BillingFields.h"
#include "services/account/JsonFields.h"

// Builds payment records from the billing answer, with listFromJson calling fromJson for each
// entry. The id and the creation date are mandatory, while the other members are read as optional.
PaymentRecord PaymentRecord::fromJson(const QJsonObject &json)
{
    using namespace JsonFields;
    PaymentRecord payment;
    payment.id = requiredString(json, QStringLiteral("id"));
    optionalString(json, QStringLiteral("subscription_id"));
    payment.provider = optionalString(json, QStringLiteral("provider"));
    payment.amountCents = optionalInteger(json, QStringLiteral("amount_cents"));
    payment.currency = optionalString(json, QStringLiteral("currency"));
    payment.status = optionalString(json, QStringLiteral("status"));
    payment.createdAt = BillingFields::requiredTime(json, QStringLiteral("created_at"));
    return payment;
}

QList<PaymentRecord> PaymentRecord::listFromJson(const QJsonObject &answer)
{
    QList<PaymentRecord> payments;
    // An entry that throws ends the whole read, so callers get either the full list or an
    // exception.
    for (const QJsonObject &entry : JsonFields::optionalObjectList(answer, QStringLiteral("payments")))
        payments.append(fromJson(entry));
    return payments;
}
