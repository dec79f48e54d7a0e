// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

// The completion signal of a SharedTask (templates cannot declare signals).
class SharedTaskSignal : public QObject {
    Q_OBJECT
signals:
    void finished();
};
