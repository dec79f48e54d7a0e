// SPDX-License-Identifier: MIT
#include "services/account/ResponseTypeException.h"
#include "services/update/UpdateInfo.h"
#include "services/update/UpdateProvider.h"
#include "services/update/UpdateService.h"

#include <QJsonDocument>
#include <QTest>

// The pure parts of the update check: version order, the answer's record
// and the download-page rule.
class TestUpdateVersions : public QObject {
    Q_OBJECT

private slots:
    // Guards against text comparison of versions (1.2.10 < 1.2.9) and
    // against suffixes or extra parts changing the order.
    void compareVersions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<qint64>("expected");
        QTest::addRow("1.2.10 > 1.2.9") << "1.2.10"
                                        << "1.2.9" << qint64(1);
        QTest::addRow("1.2.9 < 1.2.10") << "1.2.9"
                                        << "1.2.10" << qint64(-1);
        QTest::addRow("1.3 = 1.3.0") << "1.3"
                                     << "1.3.0" << qint64(0);
        QTest::addRow("2.0.0-beta+7 = 2.0.0") << "2.0.0-beta+7"
                                              << "2.0.0" << qint64(0);
        QTest::addRow("1.2.3.9 = 1.2.3") << "1.2.3.9"
                                         << "1.2.3" << qint64(0);
        QTest::addRow("0.1.15-rc1 > 0.1.14") << "0.1.15-rc1"
                                             << "0.1.14" << qint64(1);
        QTest::addRow("0.1.13 < 0.1.14") << "0.1.13"
                                         << "0.1.14" << qint64(-1);
        QTest::addRow("difference of the first unequal part") << "3.1.0"
                                                              << "1.9.9" << qint64(2);
        QTest::addRow("surrounding blanks") << " 1.2.3 \n"
                                            << "1.2.3" << qint64(0);
        QTest::addRow("build metadata with a dash") << "1.2.3+build-5"
                                                    << "1.2.3" << qint64(0);
        QTest::addRow("dash before plus") << "1.2-3.4+5"
                                          << "1.2.0" << qint64(0);
        QTest::addRow("non-numeric part is 0") << "1.x.3"
                                               << "1.0.3" << qint64(0);
        QTest::addRow("leading v is not a number") << "v1.0.0"
                                                   << "0.0.0" << qint64(0);
        QTest::addRow("other scripts' digits are not numbers") << QStringLiteral("\u0661.2.3") << "0.2.3" << qint64(0);
        QTest::addRow("part too large for 64 bits") << "99999999999999999999.1"
                                                    << "0.1" << qint64(0);
        QTest::addRow("empty") << ""
                               << "0.0.0" << qint64(0);
    }
    void compareVersions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(qint64, expected);
        QCOMPARE(UpdateService::compareVersions(a, b), expected);
        QCOMPARE(UpdateService::isNewer(a, b), expected > 0);
    }

    // Guards against an answer of the wrong shape being taken as an update.
    void updateInfoFromJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("url");
        QTest::addRow("full answer") << QByteArray(
            "{\"platform\":\"windows\",\"version\":\"0.1.15\",\"url\":\"https://x.test/d\",\"display_name\":\"Halvex\"}")
                                     << true << "0.1.15"
                                     << "https://x.test/d";
        QTest::addRow("no url") << QByteArray("{\"version\":\"0.1.15\"}") << true << "0.1.15"
                                << "";
        QTest::addRow("nulls") << QByteArray("{\"version\":null,\"url\":null,\"platform\":null,\"display_name\":null}")
                               << true << ""
                               << "";
        QTest::addRow("other keys of any type")
            << QByteArray("{\"version\":\"1\",\"size\":12,\"notes\":[1]}") << true << "1"
            << "";
        QTest::addRow("version is a number") << QByteArray("{\"version\":15}") << false << ""
                                             << "";
        QTest::addRow("url is a boolean") << QByteArray("{\"version\":\"1\",\"url\":true}") << false << ""
                                          << "";
        QTest::addRow("platform is a number") << QByteArray("{\"version\":\"1\",\"platform\":1}") << false << ""
                                              << "";
        QTest::addRow("display_name is an object")
            << QByteArray("{\"version\":\"1\",\"display_name\":{}}") << false << ""
            << "";
    }
    void updateInfoFromJson()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        QFETCH(QString, version);
        QFETCH(QString, url);
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(ResponseTypeException, UpdateInfo::fromJson(object));
            return;
        }
        const UpdateInfo info = UpdateInfo::fromJson(object);
        QCOMPARE(info.version, version);
        QCOMPARE(info.url, url);
        QCOMPARE(UpdateInfo::fromJson(info.toJson()), info);
    }

    // Guards against opening anything but a web page (a local file, a
    // script URL, another application's scheme) from a server answer.
    void downloadPageUrl_data()
    {
        QTest::addColumn<QString>("updateUrl");
        QTest::addColumn<QString>("webOrigin");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected"); // empty: nothing is opened
        const QString origin = QStringLiteral("https://halvex.example");
        QTest::addRow("no url: origin, language, download") << "" << origin << "ru"
                                                            << "https://halvex.example/ru/download";
        QTest::addRow("no url, loopback origin") << ""
                                                 << "http://127.0.0.1:8787"
                                                 << "fa"
                                                 << "http://127.0.0.1:8787/fa/download";
        QTest::addRow("own https url") << "https://cdn.example/halvex-0.1.15.exe" << origin << "en"
                                       << "https://cdn.example/halvex-0.1.15.exe";
        QTest::addRow("upper-case scheme") << "HTTP://dl.example/x" << origin << "en"
                                           << "http://dl.example/x";
        QTest::addRow("script url") << "javascript:alert(1)" << origin << "en"
                                    << "";
        QTest::addRow("local file") << "file:///C:/Windows/evil.exe" << origin << "en"
                                    << "";
        QTest::addRow("other scheme") << "ms-settings:windowsupdate" << origin << "en"
                                      << "";
        QTest::addRow("scheme-relative") << "//dl.example/x" << origin << "en"
                                         << "";
        QTest::addRow("no host") << "https://" << origin << "en"
                                 << "";
        QTest::addRow("does not parse") << "https://dl.example/a b" << origin << "en"
                                        << "";
        QTest::addRow("no url and no origin") << ""
                                              << ""
                                              << "en"
                                              << "";
    }
    void downloadPageUrl()
    {
        QFETCH(QString, updateUrl);
        QFETCH(QString, webOrigin);
        QFETCH(QString, language);
        QFETCH(QString, expected);
        const UpdateInfo info{QStringLiteral("0.1.15"), updateUrl};
        QCOMPARE(UpdateProvider::downloadPageUrl(info, webOrigin, language).toString(), expected);
    }
};

QTEST_GUILESS_MAIN(TestUpdateVersions)
#include "tst_update_versions.moc"
