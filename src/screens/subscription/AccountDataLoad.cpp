// SPDX-License-Identifier: MIT
#include "AccountDataLoad.h"

#include "app/HalvexApp.h"
#include "util/ConsoleLog.h"

#include <QPointer>
#include <QQmlEngine>

// Drives a subclass's fetch as a coroutine and publishes its outcome only while that load is the
// newest. Each reload() raises the generation, which makes a load still waiting drop its result.
AccountDataLoad::AccountDataLoad(QObject *parent) : QObject(parent) {}

void AccountDataLoad::reload()
{
    m_loading = true;
    emit changed();
    QCoro::connect(run(++m_generation), this, [] {});
}

QCoro::Task<void> AccountDataLoad::run(quint64 generation)
{
    const QPointer<AccountDataLoad> self(this);
    HalvexApp *root = HalvexApp::fromEngine(qmlEngine(this));
    Commit commit;
    if (root) {
        try {
            commit = co_await fetch(root->account());
        } catch (const std::exception &error) {
            consoleLog(QStringLiteral("[account] load failed: ") + QString::fromUtf8(error.what())
                       + QLatin1Char('\n'));
        }
    }
    // The pointer is tested first, since reading m_generation needs a living object.
    if (!self || generation != m_generation)
        co_return;
    // The commit is still empty after a caught exception or without an application root; it then
    // counts as failed and is not called.
    m_failed = !(commit && commit());
    m_loading = false;
    m_loaded = true;
    emit changed();
    emit reloaded();
}
