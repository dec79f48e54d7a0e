// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractItemModel>
#include <QObject>
#include <QStringList>

// The structural and data signals of a model as they come, in a short
// written form ("insert 0-1", "remove 2-2", "move 3>0", "change 1-1",
// "reset"), so a test compares what an update told the views.
class ModelEvents : public QObject {
    Q_OBJECT

public:
    explicit ModelEvents(QAbstractItemModel *model);

    QStringList take();

private:
    QStringList m_events;
};
