// SPDX-License-Identifier: MIT
#include "PersonalRuleModel.h"

// Offers the rules in m_rows to QML under the names from roleNames(), with roleValue() answering
// each role and giving an invalid QVariant for an unknown one.
PersonalRuleModel::PersonalRuleModel(QObject *parent) : CountedListModel(parent), m_rows(*this, keyOf) { }

QHash<int, QByteArray> PersonalRuleModel::roleNames() const
{
    return {{DomainRole, "domain"}, {ActionRole, "action"}};
}

QVariant PersonalRuleModel::roleValue(int index, int role) const
{
    const PersonalRule &row = m_rows.at(index);
    switch (role) {
    case DomainRole:
        return row.domain;
    case ActionRole:
        return row.action;
    default:
        return {};
    }
}
