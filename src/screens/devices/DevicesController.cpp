// SPDX-License-Identifier: MIT
#include "DevicesController.h"

#include "services/account/AccountProvider.h"

// Loads the device list into a model it owns and removes devices by id. fetch() awaits the list
// and returns a closure that fills the model, so the rows stay untouched until that closure runs.
DevicesController::DevicesController(QObject *parent) : LoadingController(parent), m_devices(new DeviceListModel(this))
{
}

QCoro::Task<LoadingController::Apply> DevicesController::fetch(AccountProvider &account)
{
    const QList<TunnelDevice> devices = co_await account.listDevices();
    co_return [this, devices] { m_devices->replaceRows(devices); };
}

void DevicesController::remove(const QString &id)
{
    QCoro::connect(runRemove(id), this, [] {});
}

// The id is copied into the coroutine, which can outlive the reference given to remove().
QCoro::Task<void> DevicesController::runRemove(QString id)
{
    const QPointer<DevicesController> self(this);
    const QPointer<AccountProvider> account = this->account();
    // An if, not a conditional expression around the co_await, which GCC 12
    // compiles wrongly.
    bool ok = false;
    if (account)
        ok = co_await account->deleteDevice(id);
    if (!self)
        co_return;
    emit removeFinished(ok);
    // Reloads after a failed removal too, so the list again follows the server.
    reload();
}
