// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

class AppLifecycle;

// Asks for a refresh periodically and on every return to the foreground,
// while started. The holders that poll the account server share it.
class ForegroundPoller : public QObject {
    Q_OBJECT
public:
    explicit ForegroundPoller(AppLifecycle &lifecycle, QObject *parent = nullptr);

    // (Re)starts the period; the foreground is followed from now on.
    void start(std::chrono::milliseconds interval);
    void stop();
    bool active() const { return m_timer.isActive(); }

signals:
    void due();

private:
    AppLifecycle &m_lifecycle;
    QTimer m_timer;
    QMetaObject::Connection m_lifecycleConnection;
};
