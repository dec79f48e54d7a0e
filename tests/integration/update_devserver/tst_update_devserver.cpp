// SPDX-License-Identifier: MIT
#include "services/host/UserAgent.h"
#include "services/storage/MemoryPreferencesStore.h"
#include "services/update/UpdateProvider.h"
#include "support/AwaitTask.h"
#include "support/DevServer.h"

#include <QTest>

#include <memory>

// The update check against the account server emulator over loopback HTTP.
class TestUpdateDevServer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!m_server.start())
            QFAIL(qPrintable(m_server.error()));
    }

    void init()
    {
        m_server.reset();
        UserAgent::init(QStringLiteral("0.1.14+67f36e6"), QStringLiteral("windows"));
        m_now = QDateTime(QDate(2024, 5, 6), QTime(10, 0));
        m_prefs = std::make_unique<MemoryPreferencesStore>();
        m_provider = std::make_unique<UpdateProvider>(*m_prefs, [this] { return m_now; });
    }

    // Guards against the client and the server disagreeing on the path,
    // the answer's shape or the version order; and against "Later" hiding
    // a release published afterwards.
    void releaseFromTheServer()
    {
        publish(QStringLiteral("windows"), QStringLiteral("0.1.15"));
        m_provider->attachAccount(m_server.apiBaseUrl());
        QTRY_VERIFY(!m_provider->checking());
        QVERIFY(m_provider->info());
        QCOMPARE(m_provider->info()->version, QStringLiteral("0.1.15"));
        // The server sends its download page as an absolute http URL.
        const QUrl page = UpdateProvider::downloadPageUrl(*m_provider->info(), m_server.origin(), QStringLiteral("en"));
        QVERIFY2(page.toString().startsWith(m_server.origin()), qPrintable(page.toString()));
        QCOMPARE(m_server.requestCount(QStringLiteral("/api/v1/public/updates/windows")), 1);

        m_provider->snooze();
        QVERIFY(!m_provider->bannerInfo());
        publish(QStringLiteral("windows"), QStringLiteral("0.1.16"));
        m_now = m_now.addSecs(6 * 3600);
        AwaitTask::run(m_provider->maybeCheck());
        QCOMPARE(m_provider->bannerInfo()->version, QStringLiteral("0.1.16"));

        publish(QStringLiteral("windows"), QStringLiteral("0.1.14"));
        AwaitTask::run(m_provider->checkNow());
        QCOMPARE(m_provider->state(), UpdateCheckState::UpToDate);
        QVERIFY(!m_provider->info());
        QCOMPARE(m_server.requestCount(QStringLiteral("/api/v1/public/updates/windows")), 3);
    }

    // Guards against the server's 404 for a platform without releases
    // failing the check instead of meaning "no update".
    void platformWithoutReleases()
    {
        UserAgent::init(QStringLiteral("0.1.14"), QStringLiteral("plan9"));
        AwaitTask::run(m_provider->checkNow());
        QCOMPARE(m_provider->state(), UpdateCheckState::Error); // no server address yet
        m_provider->attachAccount(m_server.apiBaseUrl());
        QTRY_VERIFY(!m_provider->checking());
        AwaitTask::run(m_provider->checkNow());
        QCOMPARE(m_provider->state(), UpdateCheckState::UpToDate);
        QCOMPARE(m_provider->lastCheck(), std::optional<QDateTime>(m_now));
        QCOMPARE(m_server.requestCount(QStringLiteral("/api/v1/public/updates/plan9")), 2);
    }

private:
    void publish(const QString &platform, const QString &version)
    {
        m_server.call("POST", QStringLiteral("/__control/updates/") + platform, QJsonObject{{"version", version}});
    }

    DevServer m_server;
    QDateTime m_now;
    std::unique_ptr<MemoryPreferencesStore> m_prefs;
    std::unique_ptr<UpdateProvider> m_provider;
};

QTEST_GUILESS_MAIN(TestUpdateDevServer)
#include "tst_update_devserver.moc"
