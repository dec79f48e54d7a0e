// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// The part of every list model that QML binds to besides the rows: how many
// there are, so an empty-list hint needs no delegate to count.
class CountedListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit CountedListModel(QObject *parent = nullptr);

    int count() const { return rowCount(); }

signals:
    void countChanged();
};
