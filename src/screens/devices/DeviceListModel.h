// SPDX-License-Identifier: MIT
#pragma once

#include "services/account/TunnelDevice.h"
#include "util/RowStore.h"

#include <QtQml/qqmlregistration.h>

// The account's machines in server order.
class DeviceListModel : public CountedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by DevicesController")

public:
    // Numbering starts above Qt::UserRole, which keeps these roles apart from Qt's built-in ones.
    // A new role also needs an entry in roleNames() and a case in roleValue().
    enum Role { DeviceIdRole = Qt::UserRole + 1, NameRole, LastSeenRole };
    Q_ENUM(Role)

    explicit DeviceListModel(QObject *parent = nullptr);

    void replaceRows(const QList<TunnelDevice> &rows) { m_rows.replace(rows); }
    const QList<TunnelDevice> &rows() const { return m_rows.rows(); }

    QHash<int, QByteArray> roleNames() const override;

protected:
    int storedRowCount() const override { return m_rows.size(); }
    QVariant roleValue(int index, int role) const override;

private:
    // The server's id is what identifies a device to the row store; names may repeat.
    static QString keyOf(const TunnelDevice &row) { return row.id; }

    RowStore<TunnelDevice> m_rows;
};
