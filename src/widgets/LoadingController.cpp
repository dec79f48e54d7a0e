// SPDX-License-Identifier: MIT
#include "LoadingController.h"

#include "services/account/AccountProvider.h"
#include "services/account/StateException.h"

#include <exception>

// Numbers the loads so that only the newest one may change what the screen shows. reload() takes a
// fresh number and starts run(), which awaits the subclass's fetch() and then publishes its result
// or failure. When a later reload() has taken over meanwhile, run() just lowers the running count.
LoadingController::LoadingController(QObject *parent) : QObject(parent) { }

void LoadingController::setAccount(AccountProvider *account)
{
    if (m_account == account)
        return;
    m_account = account;
    emit accountChanged();
}

void LoadingController::reload()
{
    const quint64 generation = ++m_generation;
    m_loading = true;
    ++m_runningLoads;
    emit changed();
    QCoro::connect(run(generation), this, [] {});
}

QCoro::Task<void> LoadingController::run(quint64 generation)
{
    const QPointer<LoadingController> self(this);
    Apply apply;
    QString error;
    try {
        if (!m_account)
            throw StateException(QStringLiteral("no account holder"));
        apply = co_await fetch(*m_account);
    } catch (const std::exception &failure) {
        error = QString::fromUtf8(failure.what());
        if (error.isEmpty())
            error = QStringLiteral("unknown error");
    } catch (...) {
        error = QStringLiteral("unknown error");
    }
    // Tested before a member is touched, since the controller may have been destroyed during the
    // await.
    if (!self)
        co_return;
    --m_runningLoads;
    if (!isCurrent(generation)) {
        emit changed();
        co_return;
    }
    m_loading = false;
    m_loaded = true;
    m_errorText = error;
    if (error.isEmpty() && apply)
        apply();
    emit changed();
    emit reloaded();
}
