// SPDX-License-Identifier: MIT
#pragma once

#include "services/billing/ReferredUser.h"
#include "util/RowListModel.h"

#include <QtQml/qqmlregistration.h>

// The friends invited with the user's code, in server order. The server
// gives them no id: a friend is known by e-mail and sign-up time, and a list
// where two share both is reset rather than updated in place. createdAt is
// an invalid date when unknown.
class ReferredUserModel : public RowListModel<ReferredUser>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by ReferralData")

public:
    enum Role { EmailRole = Qt::UserRole + 1, CreatedAtRole, RewardStatusRole, RewardAmountRole };
    Q_ENUM(Role)

    using RowListModel::RowListModel;

    QHash<int, QByteArray> roleNames() const override;

protected:
    QString rowKey(const ReferredUser &row) const override;
    QVariant roleValue(const ReferredUser &row, int role) const override;
};
