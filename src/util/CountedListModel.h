// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

template<typename Row>
class RowStore;

// The shape of every list model QML shows: named roles over rows held in a
// RowStore, and how many rows there are, so an empty-list hint needs no
// delegate to count. A subclass gives the row count, the value of a role
// in a row, and roleNames().
class CountedListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit CountedListModel(QObject *parent = nullptr);

    int count() const { return rowCount(); }
    int rowCount(const QModelIndex &parent = QModelIndex()) const final;
    QVariant data(const QModelIndex &index, int role) const final;

signals:
    void countChanged();

protected:
    virtual int storedRowCount() const = 0;
    // Called with a valid row only.
    virtual QVariant roleValue(int row, int role) const = 0;

private:
    // The store announces its changes through the model's protected
    // begin/end calls.
    template<typename Row>
    friend class RowStore;
};
