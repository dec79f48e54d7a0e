// SPDX-License-Identifier: MIT
#pragma once

#include "DnsPreset.h"
#include "util/RowStore.h"

#include <QtQml/qqmlregistration.h>

// The DNS presets in the order the picker lists them.
class DnsPresetModel : public CountedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by DnsPresets")

public:
    // Numbering starts above Qt::UserRole to stay clear of Qt's own roles. A new role also needs
    // an entry in roleNames() and a case in roleValue().
    enum Role { PresetIdRole = Qt::UserRole + 1, AddressRole, NameRole };
    Q_ENUM(Role)

    explicit DnsPresetModel(QObject *parent = nullptr);

    void replaceRows(const QList<DnsPreset> &rows) { m_rows.replace(rows); }
    const QList<DnsPreset> &rows() const { return m_rows.rows(); }

    QHash<int, QByteArray> roleNames() const override;

protected:
    int storedRowCount() const override { return m_rows.size(); }
    QVariant roleValue(int index, int role) const override;

private:
    // The constructor hands this to m_rows, so a row is known by its id, not its address or name.
    static QString keyOf(const DnsPreset &row) { return row.id; }

    RowStore<DnsPreset> m_rows;
};
