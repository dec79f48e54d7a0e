// SPDX-License-Identifier: MIT
#include "ModelEvents.h"

// Connects one lambda per signal, and each appends its line to m_events until take() collects
// them. The model becomes the parent, so a recorder on the stack must be declared after its model
// and die before it.
ModelEvents::ModelEvents(QAbstractItemModel *model) : QObject(model)
{
    connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        m_events.append(QStringLiteral("insert %1-%2").arg(first).arg(last));
    });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first, int last) {
        m_events.append(QStringLiteral("remove %1-%2").arg(first).arg(last));
    });
    // The target row is counted before the move, so a row going one place down from 0 reads "move
    // 0>2".
    connect(model, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex &, int start, int, const QModelIndex &, int row) {
                m_events.append(QStringLiteral("move %1>%2").arg(start).arg(row));
            });
    connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
        m_events.append(QStringLiteral("change %1-%2").arg(from.row()).arg(to.row()));
    });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { m_events.append(QStringLiteral("reset")); });
}

QStringList ModelEvents::take()
{
    // Swapping leaves m_events empty, so each call returns what came since the last.
    QStringList events;
    events.swap(m_events);
    return events;
}
