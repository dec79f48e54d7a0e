// SPDX-License-Identifier: MIT
#pragma once

#include "services/billing/PaymentRecord.h"
#include "util/RowStore.h"

#include <QtQml/qqmlregistration.h>

// The account's payments in server order, known by their ids.
class PaymentListModel : public CountedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by SubscriptionScreenData")

public:
    // Custom roles start just above Qt::UserRole (256), clear of Qt's own, so they run from 257 to
    // 262.
    enum Role {
        PaymentIdRole = Qt::UserRole + 1,
        ProviderRole,
        AmountCentsRole,
        CurrencyRole,
        StatusRole,
        CreatedAtRole
    };
    Q_ENUM(Role)

    explicit PaymentListModel(QObject *parent = nullptr);

    // Hands the whole new list to the row store, which was given this model and keyOf at
    // construction.
    void replaceRows(const QList<PaymentRecord> &rows) { m_rows.replace(rows); }
    const QList<PaymentRecord> &rows() const { return m_rows.rows(); }

    QHash<int, QByteArray> roleNames() const override;

protected:
    int storedRowCount() const override { return m_rows.size(); }
    QVariant roleValue(int index, int role) const override;

private:
    // The id alone identifies a payment, so two records that differ only in status share a key.
    static QString keyOf(const PaymentRecord &row) { return row.id; }

    RowStore<PaymentRecord> m_rows;
};
