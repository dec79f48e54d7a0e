// SPDX-License-Identifier: MIT
#include "PolicyCategoryModel.h"

// Offers the categories in m_rows to QML, identified by their code. Most roles hand out a stored
// member, while the last two are worked out from the row at each read, so they cannot drift from
// the members they depend on. A new role needs an enum value, a name in roleNames() and a case in
// roleValue().
PolicyCategoryModel::PolicyCategoryModel(QObject *parent) : CountedListModel(parent), m_rows(*this, keyOf) { }

QHash<int, QByteArray> PolicyCategoryModel::roleNames() const
{
    return {{CodeRole, "code"},
            {NameRole, "name"},
            {DescriptionRole, "description"},
            {DefaultActionRole, "defaultAction"},
            {ServerEnabledRole, "serverEnabled"},
            {HasOverrideRole, "hasOverride"},
            {ActionOverrideRole, "actionOverride"},
            {RuleCountRole, "ruleCount"},
            {InForceRole, "inForce"},
            {EffectiveActionRole, "effectiveAction"}};
}

QVariant PolicyCategoryModel::roleValue(int index, int role) const
{
    const PolicyCategory &row = m_rows.at(index);
    switch (role) {
    case CodeRole:
        return row.code;
    case NameRole:
        return row.name;
    case DescriptionRole:
        return row.description;
    case DefaultActionRole:
        return row.defaultAction;
    case ServerEnabledRole:
        return row.serverEnabled;
    // Tells only that the user chose; whether the choice was on or off shows in InForceRole.
    case HasOverrideRole:
        return row.userOverride.has_value();
    case ActionOverrideRole:
        return row.actionOverride;
    case RuleCountRole:
        return row.ruleCount;
    case InForceRole:
        return row.inForce();
    case EffectiveActionRole:
        return row.effectiveAction();
    default:
        return {};
    }
}
