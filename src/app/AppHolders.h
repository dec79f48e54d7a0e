// SPDX-License-Identifier: MIT
#pragma once

#include "services/account/AccountProvider.h"
#include "services/announcements/AnnouncementProvider.h"
#include "services/desktop/DesktopPreferences.h"
#include "services/desktop/LinkInbox.h"
#include "services/policy/PolicyProvider.h"
#include "services/support/SupportProvider.h"
#include "services/locale/LocaleProvider.h"
#include "services/lock/LockProvider.h"
#include "services/storage/KeyringStatus.h"
#include "services/storage/PreferencesWriteStatus.h"
#include "services/tunnel/SplitTunnelProvider.h"
#include "services/tunnel/TunnelProvider.h"
#include "services/update/UpdateProvider.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class HalvexApp;

class QJSEngine;
class QQmlEngine;

// The root's state holders as QML sees them: `App.tunnel`, `App.split`, …
// One per engine, found through the engine's root; C++ keeps ownership.
class AppHolders : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(App)
    QML_SINGLETON
    Q_PROPERTY(TunnelProvider *tunnel READ tunnel CONSTANT)
    Q_PROPERTY(SplitTunnelProvider *split READ split CONSTANT)
    Q_PROPERTY(AccountProvider *account READ account CONSTANT)
    Q_PROPERTY(PolicyProvider *policy READ policy CONSTANT)
    Q_PROPERTY(SupportProvider *support READ support CONSTANT)
    Q_PROPERTY(AnnouncementProvider *announcements READ announcements CONSTANT)
    Q_PROPERTY(UpdateProvider *update READ update CONSTANT)
    Q_PROPERTY(LocaleProvider *locale READ locale CONSTANT)
    Q_PROPERTY(LockProvider *lock READ lock CONSTANT)
    Q_PROPERTY(LinkInbox *links READ links CONSTANT)
    Q_PROPERTY(DesktopPreferences *desktop READ desktop CONSTANT)
    // Whether the preferences reach the disk; the window says when not.
    Q_PROPERTY(PreferencesWriteStatus *preferencesWrite READ preferencesWrite CONSTANT)
    // Whether the system keyring is there and open; the window says when not.
    Q_PROPERTY(KeyringStatus *keyring READ keyring CONSTANT)
    // The desktop has a tray for the client's icon (see HostPlatform).
    Q_PROPERTY(bool trayHost READ trayHost NOTIFY trayHostChanged)

public:
    explicit AppHolders(HalvexApp &root, QObject *parent = nullptr);

    static AppHolders *create(QQmlEngine *engine, QJSEngine *);

    TunnelProvider *tunnel() const;
    SplitTunnelProvider *split() const;
    AccountProvider *account() const;
    PolicyProvider *policy() const;
    SupportProvider *support() const;
    AnnouncementProvider *announcements() const;
    UpdateProvider *update() const;

    // The signed-in page's configuration binder, owned by owner; the root
    // installs a fresh error-report hook with it.
    Q_INVOKABLE QObject *createSignedInBinder(QObject *owner);
    LocaleProvider *locale() const;
    LockProvider *lock() const;
    LinkInbox *links() const;
    DesktopPreferences *desktop() const;
    PreferencesWriteStatus *preferencesWrite() const;
    KeyringStatus *keyring() const;
    bool trayHost() const;

    // Quit from the tray or Ctrl+Q: disconnects first.
    Q_INVOKABLE void quitFromUi();

    // The lock screen's "Forgot PIN": signs out and removes the PIN, in
    // that order; lockResetFinished follows, whether or not it all worked.
    Q_INVOKABLE void signOutAndResetLockFromUi();

signals:
    void lockResetFinished();
    void trayHostChanged();
    // The signed-in binder moved the running tunnel to the account's new
    // active server, or stopped it when the account dropped that server:
    // the connect screen says so.
    void accountServerMoved(const QString &server);
    void accountServerWithdrawn();

private:
    HalvexApp &m_root;
};
