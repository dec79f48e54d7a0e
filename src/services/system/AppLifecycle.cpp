// SPDX-License-Identifier: MIT
#include "AppLifecycle.h"

#include <QGuiApplication>

AppLifecycle::AppLifecycle(QObject *parent) : QObject(parent) { }

void AppLifecycle::followApplication()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    m_state = QGuiApplication::applicationState();
    connect(app, &QGuiApplication::applicationStateChanged, this, &AppLifecycle::setState);
}

void AppLifecycle::setState(Qt::ApplicationState state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}
