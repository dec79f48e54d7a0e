// SPDX-License-Identifier: MIT
#pragma once

#include "PersonalRule.h"
#include "util/RowStore.h"

#include <QtQml/qqmlregistration.h>

// The user's personal domain rules in list order, known by their domains.
class PersonalRuleModel : public CountedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by PolicyProvider")

public:
    // Starts above Qt::UserRole to keep clear of Qt's own roles. A new role also needs a name in
    // roleNames() and a case in roleValue().
    enum Role { DomainRole = Qt::UserRole + 1, ActionRole };
    Q_ENUM(Role)

    explicit PersonalRuleModel(QObject *parent = nullptr);

    void replaceRows(const QList<PersonalRule> &rows) { m_rows.replace(rows); }
    const QList<PersonalRule> &rows() const { return m_rows.rows(); }

    QHash<int, QByteArray> roleNames() const override;

protected:
    int storedRowCount() const override { return m_rows.size(); }
    QVariant roleValue(int index, int role) const override;

private:
    // The constructor hands this to m_rows to identify rows, so two rules with the same domain
    // would share one key.
    static QString keyOf(const PersonalRule &row) { return row.domain; }

    RowStore<PersonalRule> m_rows;
};
