// SPDX-License-Identifier: MIT
// The stand-in core's diagnostic log: where it goes, and its size cap.
#include "DiagnosticLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>

class TestDiagnosticLog : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;

    QString logPath() const { return m_folder->filePath(QStringLiteral("halvex/halvex.log")); }

    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        // Written as the system writes it, and the core's answer read the
        // same way: native separators on each side.
        qputenv("LOCALAPPDATA", QDir::toNativeSeparators(m_folder->path()).toLocal8Bit());
        QCOMPARE(QString::fromStdString(DiagnosticLog::filePath()), QDir::toNativeSeparators(logPath()));
    }

    void cleanup() { qunsetenv("LOCALAPPDATA"); }

    // Written on and on, the log never passes its cap: the full file moves
    // to ".1" and the newest lines are always in the current one.
    void logStaysWithinItsCap()
    {
        constexpr std::uintmax_t cap = 1000;
        DiagnosticLog log(cap);
        for (int i = 0; i < 200; ++i) {
            log.write("line " + std::to_string(i) + " of the tunnel's diary");
            QVERIFY(QFileInfo(logPath()).size() <= qint64(cap));
        }
        const QByteArray current = contents(logPath());
        const QByteArray previous = contents(logPath() + QStringLiteral(".1"));
        QVERIFY(current.endsWith("line 199 of the tunnel's diary\n"));
        QVERIFY(!previous.isEmpty());
        QVERIFY(previous.size() <= qint64(cap));
        // Nothing between the two files is lost: ".1" ends where the
        // current file begins.
        const int lastOfPrevious = previous.trimmed().split('\n').last().split(' ').at(2).toInt();
        const int firstOfCurrent = current.split('\n').first().split(' ').at(2).toInt();
        QCOMPARE(firstOfCurrent, lastOfPrevious + 1);
        QCOMPARE(QDir(QFileInfo(logPath()).absolutePath()).entryList(QDir::Files).size(), 2);
    }

    // A line longer than the cap is still written, alone.
    void lineLongerThanTheCap()
    {
        DiagnosticLog log(100);
        log.write("short");
        log.write(std::string(300, 'x'));
        QVERIFY(contents(logPath()).contains(QByteArray(300, 'x')));
        QVERIFY(contents(logPath() + QStringLiteral(".1")).contains("short"));
    }
};

QTEST_GUILESS_MAIN(TestDiagnosticLog)
#include "tst_diagnostic_log.moc"
