// SPDX-License-Identifier: MIT
#pragma once

#include "ThirdPartyLibrary.h"
#include "util/RowStore.h"

#include <QtQml/qqmlregistration.h>

// The libraries of the licences page, known by name.
class ThirdPartyLibraryModel : public CountedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by AboutInfo")

public:
    // The values start past Qt::UserRole so they cannot clash with Qt's built-in roles. Keep the
    // enum, roleNames() and roleValue() in step when adding a field.
    enum Role { NameRole = Qt::UserRole + 1, VersionRole, LicenceRole, UseRole };
    Q_ENUM(Role)

    explicit ThirdPartyLibraryModel(QObject *parent = nullptr);

    void replaceRows(const QList<ThirdPartyLibrary> &rows) { m_rows.replace(rows); }
    const QList<ThirdPartyLibrary> &rows() const { return m_rows.rows(); }

    QHash<int, QByteArray> roleNames() const override;

protected:
    int storedRowCount() const override { return m_rows.size(); }
    QVariant roleValue(int index, int role) const override;

private:
    // The name is the row key given to m_rows, so two entries should not share one.
    static QString keyOf(const ThirdPartyLibrary &row) { return row.name; }

    // Both storedRowCount() and roleValue() read from here, so count and contents come from the
    // same list.
    RowStore<ThirdPartyLibrary> m_rows;
};
