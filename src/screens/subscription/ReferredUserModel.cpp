// SPDX-License-Identifier: MIT
#include "ReferredUserModel.h"

QHash<int, QByteArray> ReferredUserModel::roleNames() const
{
    return {{EmailRole, "email"},
            {CreatedAtRole, "createdAt"},
            {RewardStatusRole, "rewardStatus"},
            {RewardAmountRole, "rewardAmount"}};
}

QString ReferredUserModel::rowKey(const ReferredUser &row) const
{
    return row.email + QLatin1Char(' ') + row.createdAtOrInvalid().toString(Qt::ISODateWithMs);
}

QVariant ReferredUserModel::roleValue(const ReferredUser &row, int role) const
{
    switch (role) {
    case EmailRole:
        return row.email;
    case CreatedAtRole:
        return row.createdAtOrInvalid();
    case RewardStatusRole:
        return row.rewardStatus;
    case RewardAmountRole:
        return row.rewardAmount;
    default:
        return {};
    }
}
