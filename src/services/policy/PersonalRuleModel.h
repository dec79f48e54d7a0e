// SPDX-License-Identifier: MIT
#pragma once

#include "PersonalRule.h"
#include "util/RowListModel.h"

#include <QtQml/qqmlregistration.h>

// The user's personal domain rules in list order, known by their domains.
class PersonalRuleModel : public RowListModel<PersonalRule>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by PolicyProvider")

public:
    enum Role { DomainRole = Qt::UserRole + 1, ActionRole };
    Q_ENUM(Role)

    using RowListModel::RowListModel;

    QHash<int, QByteArray> roleNames() const override;

protected:
    QString rowKey(const PersonalRule &row) const override { return row.domain; }
    QVariant roleValue(const PersonalRule &row, int role) const override;
};
