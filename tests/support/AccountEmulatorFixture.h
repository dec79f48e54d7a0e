// SPDX-License-Identifier: MIT
#pragma once

#include "services/account/AccountProvider.h"
#include "services/core/HalvexBridge.h"
#include "services/core/HalvexFFI.h"
#include "services/host/UserAgent.h"
#include "support/AwaitTask.h"
#include "support/DevServer.h"
#include "support/FakeCore.h"

#include <QString>
#include <QTest>

#include <stdexcept>

// What every test of a signed-in account stands on: the account server
// emulator over loopback, the scriptable fake core that the holder asks for
// the connection state, and a fresh account name per call. A test class
// derives from QObject and from this, and calls startEmulator() from its
// initTestCase and resetEmulator() from its init, so that every test
// function starts from the emulator's and the core's first state.
class AccountEmulatorFixture {
public:
    static inline const QString Password = QStringLiteral("correct horse 1");

    explicit AccountEmulatorFixture(QString emailPrefix) : m_emailPrefix(std::move(emailPrefix)) { }

protected:
    void startEmulator()
    {
        UserAgent::init(QStringLiteral("0.1.14+test"), QStringLiteral("windows"));
        if (!m_server.start())
            QFAIL(qPrintable(m_server.error()));
        QVERIFY(m_core.loaded());
    }

    void resetEmulator()
    {
        m_server.reset();
        m_core.reset();
    }

    // "<prefix>N@example.com", a new N every call.
    QString newEmail() { return QStringLiteral("%1%2@example.com").arg(m_emailPrefix).arg(++m_accounts); }
    int accountsMade() const { return m_accounts; }

    // Registers `email` on the emulator through the holder, which is then
    // signed in; throws with the holder's error when it is not.
    static void signUp(AccountProvider &account, const QString &email, const QString &password = Password)
    {
        if (!AwaitTask::run(account.registerAccount(email, QStringLiteral("en"), password)))
            throw std::runtime_error(("registration failed: " + account.loginErrorText()).toStdString());
    }

    DevServer m_server;
    HalvexFFI m_ffi{QStringLiteral("halvex_fakecore"), FakeCore::folder()};
    HalvexBridge m_bridge{m_ffi};
    FakeCore m_core;

private:
    QString m_emailPrefix;
    int m_accounts = 0;
};
