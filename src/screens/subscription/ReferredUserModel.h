// SPDX-License-Identifier: MIT
#pragma once

#include "services/billing/ReferredUser.h"
#include "util/RowStore.h"

#include <QtQml/qqmlregistration.h>

// The friends invited with the user's code, in server order. The server
// gives them no id: a friend is known by e-mail and sign-up time, and a list
// where two share both is reset rather than updated in place. createdAt is
// an invalid date when unknown.
class ReferredUserModel : public CountedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by ReferralData")

public:
    enum Role { EmailRole = Qt::UserRole + 1, CreatedAtRole, RewardStatusRole, RewardAmountRole };
    Q_ENUM(Role)

    explicit ReferredUserModel(QObject *parent = nullptr);

    void replaceRows(const QList<ReferredUser> &rows) { m_rows.replace(rows); }
    const QList<ReferredUser> &rows() const { return m_rows.rows(); }

    QHash<int, QByteArray> roleNames() const override;

protected:
    int storedRowCount() const override { return m_rows.size(); }
    QVariant roleValue(int index, int role) const override;

private:
    static QString keyOf(const ReferredUser &row);

    RowStore<ReferredUser> m_rows;
};
