// SPDX-License-Identifier: MIT
#pragma once

#include "services/billing/PaymentRecord.h"
#include "util/RowListModel.h"

#include <QtQml/qqmlregistration.h>

// The account's payments in server order, known by their ids.
class PaymentListModel : public RowListModel<PaymentRecord>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by SubscriptionScreenData")

public:
    enum Role { PaymentIdRole = Qt::UserRole + 1, ProviderRole, AmountCentsRole, CurrencyRole, StatusRole, CreatedAtRole };
    Q_ENUM(Role)

    using RowListModel::RowListModel;

    QHash<int, QByteArray> roleNames() const override;

protected:
    QString rowKey(const PaymentRecord &row) const override { return row.id; }
    QVariant roleValue(const PaymentRecord &row, int role) const override;
};
