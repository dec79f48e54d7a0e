// SPDX-License-Identifier: MIT
#include "PersonalRuleModel.h"

QHash<int, QByteArray> PersonalRuleModel::roleNames() const
{
    return {{DomainRole, "domain"}, {ActionRole, "action"}};
}

QVariant PersonalRuleModel::roleValue(const PersonalRule &row, int role) const
{
    switch (role) {
    case DomainRole:
        return row.domain;
    case ActionRole:
        return row.action;
    default:
        return {};
    }
}
