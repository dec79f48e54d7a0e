// SPDX-License-Identifier: MIT
#pragma once

#include "app/HalvexApp.h"
#include "services/account/AccountProvider.h"
#include "services/core/HalvexBridge.h"
#include "services/core/HalvexFFI.h"
#include "services/storage/MemoryPreferencesStore.h"
#include "services/storage/MemorySecureStore.h"
#include "services/system/AppLifecycle.h"
#include "services/system/SystemEventService.h"

#include "support/AwaitTask.h"
#include "support/CoreCallDrain.h"
#include "support/FakeHostPlatform.h"

#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <memory>

// The whole application as a person sees it: the root built with in-memory
// stores on a core library of the test's choice, its window shown, and its
// items found and pressed by objectName.
class UiAppRig {
public:
    // coreLibrary: a library name the bridge cannot find gives a client
    // without a core (every core call fails). coreFolder: where the bridge
    // looks for it after the system's search, as it looks beside the
    // executable.
    explicit UiAppRig(const QString &coreLibrary = QStringLiteral("halvex_absent_in_ui_test"),
                      const QString &coreFolder = QStringLiteral("/nonexistent"))
        : ffi(coreLibrary, coreFolder), bridge(ffi)
    {
        host.hostTag = QStringLiteral("linux");
        host.folder = folder.path();
        // Nothing listens on the discard port: unless a test chooses its
        // emulator, account calls fail as network errors instead of reaching
        // whatever runs on the built-in address (a demo, say).
        accountSettings.defaultBaseUrl = QStringLiteral("http://127.0.0.1:9/api");
    }

    // The core calls the app left running finish before the bridge and the
    // stores they report to go.
    ~UiAppRig()
    {
        app.reset();
        drainCoreCalls();
    }

    // A stored session: the gate opens the main screen without signing in.
    void seedSession()
    {
        AwaitTask::run(secure.write(AccountProvider::AccessTokenKey, QStringLiteral("access-token")));
        AwaitTask::run(secure.write(AccountProvider::RefreshTokenKey, QStringLiteral("refresh-token")));
    }

    // A new root, built but not started, as main() holds it before start():
    // a test can hand it what a first start brings (a link, say).
    HalvexApp &build()
    {
        app.reset();
        app = std::make_unique<HalvexApp>(HalvexApp::Services{bridge, prefs, *secureStore, host, events, lifecycle,
                                                              accountSettings, speedTestParameters,
                                                              speedTestConnectWait, secureStoreWait});
        return *app;
    }

    // Starts the root build() made.
    bool startBuilt() { return app && app->start() && window() != nullptr; }

    bool start()
    {
        build();
        return startBuilt();
    }

    QQuickWindow *window() const { return app ? app->window() : nullptr; }

    QString gatePage() const
    {
        QObject *gate = window()->findChild<QObject *>(QStringLiteral("authGate"));
        return gate ? QQmlProperty::read(gate, QStringLiteral("page")).toString() : QString();
    }

    // The visible item called name anywhere in the window, popups included
    // (a walk of the visual tree, which also reaches Repeater delegates).
    QQuickItem *item(const QString &name) const { return window() ? find(window()->contentItem(), name) : nullptr; }

    // Waits for the layouts' pending polish: items a Repeater or a Loader has
    // just made overlap until their layout has placed them.
    bool settled() const { return QQuickTest::qWaitForPolish(window()); }

    // Presses the item's centre with the mouse, as a person would; false
    // when there is no such visible item.
    bool click(const QString &name) const
    {
        QQuickItem *target = item(name);
        if (!target || !settled())
            return false;
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        return true;
    }

    QTemporaryDir folder;
    HalvexFFI ffi;
    HalvexBridge bridge;
    MemoryPreferencesStore prefs;
    MemorySecureStore secure;
    // The secure store the app is given: `secure`, unless a test hands it
    // one of its own (that holds reads back, say), which must outlive app.
    SecureStore *secureStore = &secure;
    // The account server the client uses (a test points it at its emulator).
    AccountProviderSettings accountSettings;
    // The speed test screen's engine and waits (a test shortens them).
    SpeedTestParameters speedTestParameters;
    SpeedTestConnectWait speedTestConnectWait;
    std::chrono::milliseconds secureStoreWait = std::chrono::seconds(15);
    FakeHostPlatform host;
    SystemEventService events;
    AppLifecycle lifecycle;
    std::unique_ptr<HalvexApp> app;

private:
    static QQuickItem *find(QQuickItem *root, const QString &name)
    {
        if (!root || !root->isVisible())
            return nullptr;
        if (root->objectName() == name)
            return root;
        for (QQuickItem *child : root->childItems()) {
            if (QQuickItem *found = find(child, name))
                return found;
        }
        return nullptr;
    }
};
