// SPDX-License-Identifier: MIT
#include "GuardedSecureStore.h"

#include "KeyringStatus.h"
#include "util/ConsoleLog.h"
#include "util/StartDetached.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QPromise>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace {

// The first of the keyring's answer and the end of the wait.
struct Race {
    // Carries no value; finishing it only wakes the coroutine that waits on the future, which then
    // reads `result`.
    QPromise<void> settled;
    std::optional<SecureStoreResult> result;

    // False when the other came first.
    bool settle(SecureStoreResult outcome)
    {
        // A filled `result` doubles as the mark of a decided race, so the promise is finished once
        // and a late outcome cannot replace the first.
        if (result)
            return false;
        // Stored before finish(), so the outcome is in place when the waiter resumes.
        result = std::move(outcome);
        settled.finish();
        return true;
    }
};

// Owns the keyring's operation to its end, also when the wait ended first.
QCoro::Task<void> answerInto(QCoro::Task<SecureStoreResult> operation, std::shared_ptr<Race> race)
{
    const SecureStoreResult result = co_await operation;
    race->settle(result);
}

SecureStoreResult failure(SecureStoreResult::Status status, QString error)
{
    SecureStoreResult result;
    result.status = status;
    result.error = std::move(error);
    return result;
}

} // namespace

GuardedSecureStore::GuardedSecureStore(SecureStore &inner, KeyringStatus &status, std::chrono::milliseconds wait)
    : m_inner(inner), m_status(status), m_wait(wait)
{
}

QCoro::Task<SecureStoreResult> GuardedSecureStore::read(QString key)
{
    // Checked before the inner store is called, so no keychain operation, and no prompt, is
    // started while locked.
    if (m_status.state() == KeyringStatus::State::Locked)
        co_return failure(SecureStoreResult::Status::AccessDenied, QStringLiteral("the keyring is locked"));
    co_return co_await guarded(m_inner.read(key), QStringLiteral("read"), key);
}

QCoro::Task<SecureStoreResult> GuardedSecureStore::write(QString key, QString value)
{
    if (m_status.state() == KeyringStatus::State::Locked)
        co_return failure(SecureStoreResult::Status::AccessDenied, QStringLiteral("the keyring is locked"));
    co_return co_await guarded(m_inner.write(key, value), QStringLiteral("write"), key);
}

QCoro::Task<SecureStoreResult> GuardedSecureStore::remove(QString key)
{
    if (m_status.state() == KeyringStatus::State::Locked)
        co_return failure(SecureStoreResult::Status::AccessDenied, QStringLiteral("the keyring is locked"));
    co_return co_await guarded(m_inner.remove(key), QStringLiteral("remove"), key);
}

// Returns whichever settles first, the operation or the timer, and only that outcome reaches
// follow(). With a wait of 5000 ms, an answer after 3000 ms wins and the timer later finds the
// race decided and logs nothing. An answer after 7000 ms comes too late: the caller already has
// AccessDenied.
QCoro::Task<SecureStoreResult> GuardedSecureStore::guarded(QCoro::Task<SecureStoreResult> operation, QString name,
                                                           QString key)
{
    // Shared by this coroutine, the operation and the timer, because the operation may go on after
    // the other two are finished.
    auto race = std::make_shared<Race>();
    race->settled.start();
    const QFuture<void> settled = race->settled.future();
    // An answer after the wait is dropped: the holder has moved on.
    startDetached(answerInto(std::move(operation), race));
    QTimer::singleShot(m_wait, &m_context, [race, name, key] {
        if (race->settle(
                failure(SecureStoreResult::Status::AccessDenied, QStringLiteral("the keyring did not answer in time"))))
            consoleLog(QStringLiteral("[secure_store] %1 %2: the keyring did not answer in time").arg(name, key));
    });
    // m_context is destroyed with the store, so a null pointer after the wait means that no member
    // may be touched any more.
    QPointer<QObject> alive(&m_context);
    co_await settled;
    // Neither came: the store went first, and took the wait with it.
    if (!alive || !race->result)
        co_return failure(SecureStoreResult::Status::OtherError, QStringLiteral("the client is closing"));
    // A timeout passes through here too: its AccessDenied sets the state to Locked, and later
    // operations are refused until a retry.
    follow(*race->result);
    co_return *race->result;
}

void GuardedSecureStore::follow(const SecureStoreResult &result)
{
    switch (result.status) {
    case SecureStoreResult::Status::Ok:
    // A missing entry still proves that the keyring answered.
    case SecureStoreResult::Status::NotFound:
        m_status.setState(KeyringStatus::State::Available);
        return;
    case SecureStoreResult::Status::NoBackend:
        m_status.setState(KeyringStatus::State::Missing);
        return;
    case SecureStoreResult::Status::AccessDenied:
        m_status.setState(KeyringStatus::State::Locked);
        return;
    // Says nothing definite about the keyring, so the last known state stays.
    case SecureStoreResult::Status::OtherError:
        return;
    }
}
