// SPDX-License-Identifier: MIT
#include "AuthMethodsController.h"

#include "SignInMethodError.h"
#include "app/HalvexApp.h"
#include "l10n/L10n.h"
#include "l10n/LanguageTable.h"
#include "services/account/AccountProvider.h"
#include "services/account/StateException.h"

#include <QPointer>
#include <QQmlEngine>

#include <exception>

// Runs one change to the account's sign-in methods at a time. Each public method wraps its account
// call and its success signal in a coroutine lambda and hands it to start(), which refuses it
// while m_busy is set. run() awaits the operation, turns an exception into failed() with a text
// for the user, and then clears m_busy. The controller may be destroyed during an await, so
// members are touched afterwards only once a QPointer has shown it still exists.
AuthMethodsController::AuthMethodsController(QObject *parent) : QObject(parent) { }

bool AuthMethodsController::attachPassphrase()
{
    return start([this](AccountProvider &account) -> QCoro::Task<void> {
        const QPointer<AuthMethodsController> self(this);
        const QString passphrase = co_await account.attachPassphrase();
        if (self)
            emit passphraseAttached(passphrase);
    });
}

bool AuthMethodsController::detachPassphrase()
{
    return start([this](AccountProvider &account) -> QCoro::Task<void> {
        const QPointer<AuthMethodsController> self(this);
        co_await account.detachPassphrase();
        if (self)
            emit passphraseDetached();
    });
}

bool AuthMethodsController::attachEmail(const QString &email, const QString &password)
{
    // Both strings are captured by value: the references belong to the caller and may be gone when
    // the coroutine resumes.
    return start([this, email, password](AccountProvider &account) -> QCoro::Task<void> {
        const QPointer<AuthMethodsController> self(this);
        co_await account.attachEmail(email, password);
        if (self)
            emit emailAttached();
    });
}

bool AuthMethodsController::detachEmail()
{
    return start([this](AccountProvider &account) -> QCoro::Task<void> {
        const QPointer<AuthMethodsController> self(this);
        co_await account.detachEmail();
        if (self)
            emit emailDetached();
    });
}

bool AuthMethodsController::start(Operation operation)
{
    if (m_busy)
        return false;
    // Set before run() begins, as the coroutine may finish without suspending and its
    // setBusy(false) has to come last.
    setBusy(true);
    QCoro::connect(run(std::move(operation)), this, [] {});
    return true;
}

// The operation is taken by value so that it lives in this coroutine's frame. The lambda's
// captures are stored in it, and the awaited coroutine reads them until it ends.
QCoro::Task<void> AuthMethodsController::run(Operation operation)
{
    const QPointer<AuthMethodsController> self(this);
    std::exception_ptr failure;
    HalvexApp *root = HalvexApp::fromEngine(qmlEngine(this));
    try {
        // Thrown inside the try so that a missing application reaches the user through failed()
        // like other errors.
        if (!root)
            throw StateException(QStringLiteral("no_application"));
        co_await operation(root->account());
    } catch (...) {
        // Held until the check below, since both the text and the signal need a live controller.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // The outcome signals are emitted while busy is still true, so a handler that directly starts
    // another operation gets false.
    if (failure)
        emit failed(failureText(failure));
    setBusy(false);
}

// In the language the window shows now, which may have changed while the
// operation ran.
QString AuthMethodsController::failureText(const std::exception_ptr &failure) const
{
    QQmlEngine *engine = qmlEngine(this);
    // Without an engine or its L10n there is no current table, and the lookup by tag supplies one.
    if (const L10n *strings = engine ? L10n::fromEngine(engine) : nullptr)
        return signInMethodErrorText(failure, strings->table());
    return signInMethodErrorText(failure, *tableForLanguageTag(QString()));
}

void AuthMethodsController::setBusy(bool value)
{
    if (m_busy == value)
        return;
    m_busy = value;
    emit busyChanged();
}
