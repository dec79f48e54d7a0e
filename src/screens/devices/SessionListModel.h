// SPDX-License-Identifier: MIT
#pragma once

#include "services/account/DeviceSession.h"
#include "util/RowStore.h"

#include <QtQml/qqmlregistration.h>

// The account's signed-in sessions in server order. A session never used
// has an invalid lastUsedAt; ageFrom is the time its age is told from, and
// icon the platform icon its user agent names.
class SessionListModel : public CountedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by SessionsController")

public:
    enum Role {
        SessionIdRole = Qt::UserRole + 1,
        DeviceLabelRole,
        IpAddressRole,
        UserAgentRole,
        CreatedAtRole,
        LastUsedAtRole,
        AgeFromRole,
        PlatformIconRole
    };
    Q_ENUM(Role)

    explicit SessionListModel(QObject *parent = nullptr);

    void replaceRows(const QList<DeviceSession> &rows) { m_rows.replace(rows); }
    const QList<DeviceSession> &rows() const { return m_rows.rows(); }

    QHash<int, QByteArray> roleNames() const override;

protected:
    int storedRowCount() const override { return m_rows.size(); }
    QVariant roleValue(int index, int role) const override;

private:
    static QString keyOf(const DeviceSession &row) { return row.id; }

    RowStore<DeviceSession> m_rows;
};
