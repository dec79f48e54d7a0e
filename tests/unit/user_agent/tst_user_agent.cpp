// SPDX-License-Identifier: MIT
#include "BuildConfig.h"
#include "services/host/HostPlatform.h"
#include "services/host/UserAgent.h"

#include <QTest>

class TestUserAgent : public QObject {
    Q_OBJECT

private slots:
    void versionRules_data()
    {
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("appVersion");
        QTest::addColumn<QString>("value");
        QTest::addRow("hash suffix") << "0.1.14+67f36e6"
                                     << "windows"
                                     << "0.1.14"
                                     << "halvex-windows/0.1.14";
        QTest::addRow("no plus: taken whole") << "0.2.0"
                                              << "linux"
                                              << "0.2.0"
                                              << "halvex-linux/0.2.0";
        QTest::addRow("leading plus: unknown") << "+abc"
                                               << "windows"
                                               << "0.0.0"
                                               << "halvex-windows/0.0.0";
        QTest::addRow("empty") << ""
                               << "linux"
                               << "0.0.0"
                               << "halvex-linux/0.0.0";
        QTest::addRow("two plus signs") << "1.0+a+b"
                                        << "linux"
                                        << "1.0"
                                        << "halvex-linux/1.0";
    }

    void versionRules()
    {
        QFETCH(QString, build);
        QFETCH(QString, platform);
        QFETCH(QString, appVersion);
        QFETCH(QString, value);
        UserAgent::init(build, platform);
        QCOMPARE(UserAgent::appVersion(), appVersion);
        QCOMPARE(UserAgent::platform(), platform);
        QCOMPARE(UserAgent::value(), value);
    }

    // The product build reports the real host and its configured version.
    void productInitFollowsHostAndBuild()
    {
        UserAgent::init();
        QCOMPARE(UserAgent::platform(), HostPlatform::instance().tag());
#ifdef Q_OS_LINUX
        QCOMPARE(UserAgent::platform(), QStringLiteral("linux"));
        QCOMPARE(HostPlatform::instance().deviceLabel(), QStringLiteral("Linux"));
#endif
        const QString build = QString::fromUtf8(BuildConfig::buildVersion);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\+[0-9a-f]{7,}$")).match(build).hasMatch(),
                 qPrintable(build));
        QCOMPARE(UserAgent::value(),
                 QStringLiteral("halvex-") + UserAgent::platform() + "/" + build.section('+', 0, 0));
    }

#ifdef Q_OS_LINUX
    void coreLogPathFollowsLocalAppData()
    {
        qputenv("LOCALAPPDATA", "/tmp/lad");
        QCOMPARE(HostPlatform::instance().coreLogPath(), QStringLiteral("/tmp/lad/halvex/halvex.log"));
        qputenv("LOCALAPPDATA", "");
        qputenv("XDG_DATA_HOME", "/tmp/xdg");
        QCOMPARE(HostPlatform::instance().coreLogPath(), QStringLiteral("/tmp/xdg/halvex/halvex.log"));
    }
#endif
};

QTEST_GUILESS_MAIN(TestUserAgent)
#include "tst_user_agent.moc"
