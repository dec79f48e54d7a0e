// SPDX-License-Identifier: MIT
// The entry points the lock screens call from QML. A store failure has
// already been logged by the operation; here it only turns into "no".
#include "LockProvider.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>

#include <exception>

namespace {

QCoro::Task<bool> falseOnFailure(QCoro::Task<bool> task)
{
    try {
        const bool result = co_await std::move(task);
        co_return result;
    } catch (const std::exception &) {
        co_return false;
    }
}

QCoro::Task<bool> resetReportingFailure(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
        co_return true;
    } catch (const std::exception &) {
        co_return false;
    }
}

} // namespace

// The outcome goes out from the event loop, so it always follows the call
// that gave the caller its request number, even when the operation
// finished at once (a store that answers without waiting).
int LockProvider::startFromUi(QCoro::Task<bool> operation, Outcome outcome)
{
    const int request = ++m_lastRequest;
    QCoro::connect(std::move(operation), this, [this, request, outcome](bool result) {
        QMetaObject::invokeMethod(
            this, [this, request, outcome, result] { emit(this->*outcome)(request, result); }, Qt::QueuedConnection);
    });
    return request;
}

int LockProvider::checkPinFromUi(const QString &pin)
{
    return startFromUi(falseOnFailure(tryUnlockWithPin(pin)), &LockProvider::pinChecked);
}

int LockProvider::unlockWithBiometricFromUi(const QString &reason)
{
    return startFromUi(falseOnFailure(tryUnlockWithBiometric(reason)), &LockProvider::biometricUnlockFinished);
}

int LockProvider::setPinFromUi(const QString &pin)
{
    return startFromUi(falseOnFailure(setPin(pin)), &LockProvider::pinSaved);
}

int LockProvider::resetFromUi()
{
    return startFromUi(resetReportingFailure(reset()), &LockProvider::resetFinished);
}
