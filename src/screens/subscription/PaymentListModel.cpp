// SPDX-License-Identifier: MIT
#include "PaymentListModel.h"

// Serves payment records to QML views: the row store holds them, roleNames gives each role its QML
// name and roleValue reads one field of one row.
PaymentListModel::PaymentListModel(QObject *parent) : CountedListModel(parent), m_rows(*this, keyOf) { }

QHash<int, QByteArray> PaymentListModel::roleNames() const
{
    return {{PaymentIdRole, "paymentId"}, {ProviderRole, "provider"}, {AmountCentsRole, "amountCents"},
            {CurrencyRole, "currency"},   {StatusRole, "status"},     {CreatedAtRole, "createdAt"}};
}

// Needs an index within the stored rows. A new role needs a case here and an entry in roleNames;
// without the case it reads as an invalid QVariant.
QVariant PaymentListModel::roleValue(int index, int role) const
{
    const PaymentRecord &row = m_rows.at(index);
    switch (role) {
    case PaymentIdRole:
        return row.id;
    case ProviderRole:
        return row.provider;
    case AmountCentsRole:
        return row.amountCents;
    case CurrencyRole:
        return row.currency;
    case StatusRole:
        return row.status;
    case CreatedAtRole:
        return row.createdAt;
    default:
        return {};
    }
}
