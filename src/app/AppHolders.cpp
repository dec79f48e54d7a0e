// SPDX-License-Identifier: MIT
#include "AppHolders.h"

#include "services/storage/PreferencesStore.h"

#include "app/HalvexApp.h"
#include "app/LockResetFlow.h"
#include "services/account/AccountConfigBinder.h"
#include "services/host/HostPlatform.h"

#include "util/ConsoleLog.h"

#include <QCoro/QCoroTask>
#include <QJSEngine>
#include <QQmlEngine>

// Gives QML one object through which it reaches the state holders that the application root owns.
// The getters forward to the root and keep no copy, so the root must outlive this object and have
// its holders built before QML reads them. Changes come back as signals: the host's tray change is
// passed on here, and the binder's tunnel events are connected when a binder is made.
AppHolders::AppHolders(HalvexApp &root, QObject *parent) : QObject(parent), m_root(root)
{
    connect(&m_root.host(), &HostPlatform::trayHostChanged, this, &AppHolders::trayHostChanged);
}

AppHolders *AppHolders::create(QQmlEngine *engine, QJSEngine *)
{
    HalvexApp *root = HalvexApp::fromEngine(engine);
    Q_ASSERT_X(root, "AppHolders::create", "the engine has no application root");
    AppHolders *holders = root->holders();
    // The engine would otherwise take ownership of the singleton that create returns and delete an
    // object the root still holds.
    QJSEngine::setObjectOwnership(holders, QJSEngine::CppOwnership);
    return holders;
}

TunnelProvider *AppHolders::tunnel() const
{
    return &m_root.tunnel();
}

SplitTunnelProvider *AppHolders::split() const
{
    return &m_root.split();
}

LocaleProvider *AppHolders::locale() const
{
    return &m_root.locale();
}

AccountProvider *AppHolders::account() const
{
    return &m_root.account();
}

UpdateProvider *AppHolders::update() const
{
    return &m_root.update();
}

DesktopPreferences *AppHolders::desktop() const
{
    return &m_root.desktop();
}

PreferencesWriteStatus *AppHolders::preferencesWrite() const
{
    return &m_root.prefs().writeStatus();
}

KeyringStatus *AppHolders::keyring() const
{
    return &m_root.keyring();
}

bool AppHolders::trayHost() const
{
    return m_root.host().trayHostPresent();
}

// Returns at once: the root starts the disconnect and exits when it ends or after five seconds,
// whichever comes first. Repeated calls are ignored.
void AppHolders::quitFromUi()
{
    m_root.quit();
}

LinkInbox *AppHolders::links() const
{
    return &m_root.links();
}

LockProvider *AppHolders::lock() const
{
    return &m_root.lock();
}

PolicyProvider *AppHolders::policy() const
{
    return &m_root.policy();
}

SupportProvider *AppHolders::support() const
{
    return &m_root.support();
}

AnnouncementProvider *AppHolders::announcements() const
{
    return &m_root.announcements();
}

QObject *AppHolders::createSignedInBinder(QObject *owner)
{
    AccountConfigBinder *binder = m_root.createSignedInBinder(owner);
    QJSEngine::setObjectOwnership(binder, QJSEngine::CppOwnership);
    // The binder is the sender, so these connections end with it and a later binder does not cause
    // double signals.
    connect(binder, &AccountConfigBinder::tunnelFollowing, this, &AppHolders::accountServerMoved);
    connect(binder, &AccountConfigBinder::tunnelDropped, this, &AppHolders::accountServerWithdrawn);
    return binder;
}

namespace {
// Turns a thrown std::exception into a log line so that the awaiting side still continues. The
// task is taken by value, which keeps it alive in this coroutine's frame while it is suspended.
QCoro::Task<void> logResetFailure(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        consoleLog(QStringLiteral("[lock] sign-out and reset failed: ") + QString::fromUtf8(error.what()));
    }
}
} // namespace

void AppHolders::signOutAndResetLockFromUi()
{
    // With this as the context, the signal is not emitted if the object is destroyed before the
    // reset ends.
    QCoro::connect(logResetFailure(signOutAndResetLock(m_root.tunnel(), m_root.account(), m_root.lock())), this,
                   [this] { emit lockResetFinished(); });
}
