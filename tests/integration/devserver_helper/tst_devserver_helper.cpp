// SPDX-License-Identifier: MIT
// What the tests' emulator helper finds when it stops an emulator: stand-in
// programs that misbehave in one way each, and the real emulator.
#include "support/DevServer.h"

#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

class TestDevServerHelper : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void faultsOfTheEmulatorAreFound_data();
    void faultsOfTheEmulatorAreFound();
    void realEmulatorStopsCleanly_data();
    void realEmulatorStopsCleanly();

private:
    QTemporaryDir m_folder;
    int m_scripts = 0;
};

void TestDevServerHelper::initTestCase()
{
    QVERIFY(m_folder.isValid());
}

void TestDevServerHelper::faultsOfTheEmulatorAreFound_data()
{
    // Each stand-in announces itself as the emulator does, then behaves as
    // `onTerm` says when the helper stops it (`early` runs before that).
    QTest::addColumn<QByteArray>("early");
    QTest::addColumn<QByteArray>("onTerm");
    QTest::addColumn<QString>("fault");
    QTest::addRow("clean exit") << QByteArray() << QByteArray("exit 0") << QString();
    QTest::addRow("warnings that are no report")
        << QByteArray("echo 'QSocketNotifier: invalid socket' >&2") << QByteArray("exit 0") << QString();
    QTest::addRow("exit code") << QByteArray() << QByteArray("exit 3") << QStringLiteral("exited with code 3");
    QTest::addRow("address sanitizer at exit")
        << QByteArray() << QByteArray("echo '==7==ERROR: AddressSanitizer: heap-use-after-free' >&2; exit 0")
        << QStringLiteral("a sanitizer reported");
    QTest::addRow("leak report") << QByteArray()
                                 << QByteArray("echo '==7==ERROR: LeakSanitizer: detected memory leaks' >&2; exit 0")
                                 << QStringLiteral("a sanitizer reported");
    QTest::addRow("undefined behaviour while serving")
        << QByteArray("echo 'Routes.cpp:12:5: runtime error: signed integer overflow' >&2") << QByteArray("exit 0")
        << QStringLiteral("a sanitizer reported");
    QTest::addRow("ends before the stop")
        << QByteArray("exit 0") << QByteArray("exit 0") << QStringLiteral("ended before it was stopped");
    QTest::addRow("ignores SIGTERM") << QByteArray() << QByteArray("") << QStringLiteral("still running");
}

// Guards against a helper that ignores how the emulator ended: each fault
// is named, and a clean run gives none.
void TestDevServerHelper::faultsOfTheEmulatorAreFound()
{
    QFETCH(QByteArray, early);
    QFETCH(QByteArray, onTerm);
    QFETCH(QString, fault);
    const QString path = m_folder.filePath(QStringLiteral("emulator-%1.sh").arg(++m_scripts));
    QFile script(path);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\ntrap '" + QByteArray(onTerm).replace('\'', "'\\''")
                 + "' TERM\n"
                   "echo 'halvex-devserver listening on http://127.0.0.1:9'\n"
                 + early
                 + "\n"
                   "while :; do sleep 0.05; done\n");
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    DevServer server(path);
    QVERIFY2(server.start(), qPrintable(server.error()));
    if (fault.contains(QLatin1String("ended before")))
        QTest::qWait(300);
    else
        QTest::qWait(100); // what the stand-in writes early has arrived
    const QString found = server.stopAndCheck();
    if (fault.isEmpty())
        QVERIFY2(found.isEmpty(), qPrintable(found));
    else
        QVERIFY2(found.contains(fault), qPrintable(found));
    // Looked at once: a second stop finds nothing new.
    QCOMPARE(server.stopAndCheck(), QString());
}

void TestDevServerHelper::realEmulatorStopsCleanly_data()
{
    QTest::addColumn<bool>("idleConnection");
    QTest::addRow("nothing open") << false;
    QTest::addRow("an idle keep-alive connection") << true;
}

// Guards against the emulator failing its own clean stop: it exits with 0
// and no report, also while a client keeps an idle connection open.
void TestDevServerHelper::realEmulatorStopsCleanly()
{
    QFETCH(bool, idleConnection);
    DevServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    QTcpSocket connection;
    if (idleConnection) {
        connection.connectToHost(QHostAddress::LocalHost, quint16(QUrl(server.origin()).port()));
        QVERIFY(connection.waitForConnected(5000));
        connection.write("GET /api/v1/locations HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QByteArray answer;
        while (!answer.contains("\r\n\r\n") && connection.waitForReadyRead(5000))
            answer += connection.readAll();
        QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.constData());
    }
    const QString found = server.stopAndCheck();
    QVERIFY2(found.isEmpty(), qPrintable(found));
}

QTEST_GUILESS_MAIN(TestDevServerHelper)
#include "tst_devserver_helper.moc"
