// SPDX-License-Identifier: MIT
#include "ReferredUserModel.h"

// Serves invited friends to QML views: the row store holds the records, keyOf tells them apart and
// roleValue reads one field for a role.
ReferredUserModel::ReferredUserModel(QObject *parent) : CountedListModel(parent), m_rows(*this, keyOf) { }

QHash<int, QByteArray> ReferredUserModel::roleNames() const
{
    return {{EmailRole, "email"},
            {CreatedAtRole, "createdAt"},
            {RewardStatusRole, "rewardStatus"},
            {RewardAmountRole, "rewardAmount"}};
}

QString ReferredUserModel::keyOf(const ReferredUser &row)
{
    // Milliseconds stay in the key so that sign-ups within the same second differ. With an unknown
    // time the date text is empty, leaving the e-mail and a trailing space.
    return row.email + QLatin1Char(' ') + row.createdAtOrInvalid().toString(Qt::ISODateWithMs);
}

QVariant ReferredUserModel::roleValue(int index, int role) const
{
    const ReferredUser &row = m_rows.at(index);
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
