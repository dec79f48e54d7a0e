// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlApplicationEngine>

#include <memory>

class HalvexBridge;
class QQuickWindow;

// The application root: owns the long-lived state holders (added subsystem
// by subsystem), publishes them to QML and shows the window whose home page
// is the gate.
class HalvexApp : public QObject
{
    Q_OBJECT
public:
    explicit HalvexApp(HalvexBridge &bridge, QObject *parent = nullptr);
    ~HalvexApp() override;

    // Builds the holders, then loads the window. False when QML failed to load.
    bool start();

    QQmlApplicationEngine &engine() { return m_engine; }
    QQuickWindow *window() const;

    // Engine property under which QML singletons find their root.
    static constexpr const char *kEngineProperty = "halvexApp";
    static HalvexApp *fromEngine(QQmlEngine *engine);

private:
    void createHolders();

    HalvexBridge &m_bridge;
    QQmlApplicationEngine m_engine;
};
