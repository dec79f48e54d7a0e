// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

// The application's life-cycle state, as every holder that follows it sees
// it. Fed from QGuiApplication::applicationStateChanged in the running
// program; tests drive it through setState().
class AppLifecycle : public QObject {
    Q_OBJECT
public:
    explicit AppLifecycle(QObject *parent = nullptr);

    // Follows the running QGuiApplication, if there is one.
    void followApplication();

    Qt::ApplicationState state() const { return m_state; }
    void setState(Qt::ApplicationState state);

signals:
    void stateChanged(Qt::ApplicationState state);

private:
    Qt::ApplicationState m_state = Qt::ApplicationActive;
};
