// SPDX-License-Identifier: MIT
// AccountProfile, the profile part of the account holder, against the
// account server emulator: the answer a pull reports for each kind of
// server answer, what it keeps, and that ending the session is left to the
// holder.
#include "services/account/AccountProfile.h"

#include "services/account/AccountSession.h"
#include "support/AccountEmulatorFixture.h"
#include "support/AccountRig.h"
#include "support/AwaitTask.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(AccountAnswer)

namespace {

const QString MePath = QStringLiteral("/api/v1/me");
const QString RefreshPath = QStringLiteral("/api/v1/auth/refresh");

} // namespace

class TestAccountProfile : public QObject, protected AccountEmulatorFixture {
    Q_OBJECT

public:
    TestAccountProfile() : AccountEmulatorFixture(QStringLiteral("profile")) { }

private slots:
    void initTestCase() { startEmulator(); }
    void init() { resetEmulator(); }

    // fault: what the server does to the pull ("none", "503", "401": the
    // profile and the renewal after it refused, "signed out": no session).
    void pullAnswer_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<AccountAnswer>("answer");
        QTest::addColumn<bool>("announced");
        QTest::addRow("a profile") << "none" << AccountAnswer::Applied << true;
        QTest::addRow("server trouble") << "503" << AccountAnswer::Kept << false;
        QTest::addRow("rejected") << "401" << AccountAnswer::Rejected << false;
        QTest::addRow("signed out") << "signed out" << AccountAnswer::Dropped << false;
    }

    void pullAnswer()
    {
        QFETCH(QString, fault);
        QFETCH(AccountAnswer, answer);
        QFETCH(bool, announced);
        AccountRig rig(m_server.apiBaseUrl(), m_bridge);
        const QString email = newEmail();
        rig.signUp(email);
        AccountProfile &profile = rig.account->accountProfile();
        const std::optional<MeResponse> before = profile.me();
        QVERIFY(before);
        if (fault == QLatin1String("503")) {
            m_server.forceStatus(MePath, 503, 1);
        } else if (fault == QLatin1String("401")) {
            m_server.forceStatus(MePath, 401, 1);
            m_server.forceStatus(RefreshPath, 401, 1);
        } else if (fault == QLatin1String("signed out")) {
            rig.signOut();
        }
        QSignalSpy changed(&profile, &AccountProfile::changed);

        QCOMPARE(AwaitTask::run(profile.pull()), answer);
        QCOMPARE(changed.count(), announced ? 1 : 0);
        if (answer == AccountAnswer::Applied) {
            QCOMPARE(profile.me()->email, email);
            const QJsonDocument cached = QJsonDocument::fromJson(
                rig.preferences.string(AccountProfile::MeCacheKey).value_or(QString()).toUtf8());
            QCOMPARE(MeResponse::fromJson(cached.object()).email, email);
        } else if (answer != AccountAnswer::Dropped) {
            QCOMPARE(profile.me(), before);
        }
        // The part reports a rejection; ending the session is the holder's call.
        QCOMPARE(rig.account->accountSession().current().has_value(), fault != QLatin1String("signed out"));
    }
};

QTEST_GUILESS_MAIN(TestAccountProfile)
#include "tst_account_profile.moc"
