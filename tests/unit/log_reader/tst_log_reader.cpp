// SPDX-License-Identifier: MIT
// The log screen's reading of the core's log: the tail it keeps, undecodable
// files, emptying the file, and the reader object's states.
#include "screens/logs/LogFileReader.h"
#include "screens/logs/LogTail.h"
#include "util/TextFileTail.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Exercises log reading against real files, from a window of raw bytes up to the asynchronous
// reader object. The tests write bytes to a temporary directory, then pass the path to
// TextFileTail::read, to LogTail::read, or to a LogFileReader through a function that returns it.
// They share that directory and mostly one file name, so a test must write its content before it
// reads. Reader results arrive later, so those tests have to run the event loop before they look
// at the text.
class TestLogReader : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs a slot ending in _data to fill the table for the slot of the same name, once
    // per row; it is not a test by itself.
    void tailKeepsTheLastLines_data();
    void tailKeepsTheLastLines();
    void fileEndIsReadFromTheEnd_data();
    void fileEndIsReadFromTheEnd();
    void missingFileIsNoError();
    void invalidUtf8IsAnError();
    void truncateKeepsAnEmptyFile();
    void truncateOfMissingFileCreatesNothing();

    void readerLoadsOffTheUiThread();
    void readerReportsInvalidUtf8();
    void readerClearEmptiesFileAndText();
    void readerKeepsOnlyTheNewestRead();

private:
    QString writeFile(const QByteArray &bytes);

    // Lives as long as the test object, so files left by one test are still there for the next.
    // The names absent/ and never.log must stay unused by other tests.
    QTemporaryDir m_dir;
};

QString TestLogReader::writeFile(const QByteArray &bytes)
{
    const QString path = m_dir.filePath(QStringLiteral("halvex.log"));
    QFile file(path);
    // A short write counts as a failure too. QVERIFY can only leave a void function, so this
    // helper aborts the run instead.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

namespace {

QByteArray numberedLines(int count, const char *ending)
{
    QByteArray bytes;
    for (int line = 1; line <= count; ++line)
        bytes += "line " + QByteArray::number(line) + ending;
    return bytes;
}

// Both ends are inclusive and no break follows the last line, so 801 to 1000 gives 200 lines.
QString expectedLines(int first, int last)
{
    QStringList lines;
    for (int line = first; line <= last; ++line)
        lines.append(QStringLiteral("line %1").arg(line));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

void TestLogReader::tailKeepsTheLastLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::addRow("1000 lines keep 801 to 1000") << numberedLines(1000, "\n") << expectedLines(801, 1000);
    QTest::addRow("201 lines drop the first") << numberedLines(201, "\n") << expectedLines(2, 201);
    QTest::addRow("exactly 200 lines") << numberedLines(200, "\n") << expectedLines(1, 200);
    // The expected text has bare \n, so the \r must go as well; of 300 lines the first 100 are
    // dropped.
    QTest::addRow("windows line ends") << numberedLines(300, "\r\n") << expectedLines(101, 300);
    QTest::addRow("no final line break") << QByteArray("a\nb") << QStringLiteral("a\nb");
    QTest::addRow("blank lines count") << QByteArray("a\n\nb\n") << QStringLiteral("a\n\nb");
    QTest::addRow("empty file") << QByteArray() << QString();
    QTest::addRow("non-ASCII text") << QByteArray("Подключено ✓\n") << QStringLiteral("Подключено ✓");
    // Longer than the window read from the end: still the last 200 lines.
    QTest::newRow("a large log") << numberedLines(80000, "\n") << expectedLines(79801, 80000);
}

void TestLogReader::tailKeepsTheLastLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);

    const LogTail::Outcome outcome = LogTail::read(writeFile(bytes));
    QVERIFY(outcome.exists);
    QVERIFY2(!outcome.error, qPrintable(outcome.error.value_or(QString())));
    QCOMPARE(outcome.text, text);
}

// Only the window at the end is read, and it begins after its first line
// break, so no line or character is cut.
void TestLogReader::fileEndIsReadFromTheEnd_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<QByteArray>("end");
    QTest::newRow("whole file fits") << QByteArray("aaa\nbbb\n") << qint64(8) << QByteArray("aaa\nbbb\n");
    // The file has 12 bytes, so a window of 6 starts at offset 6, on the last b. That remnant goes
    // with its break and ccc is left.
    QTest::newRow("window starts inside a line") << QByteArray("aaa\nbbb\nccc\n") << qint64(6) << QByteArray("ccc\n");
    QTest::newRow("window starts on a line break")
        << QByteArray("aaa\nbbb\nccc\n") << qint64(9) << QByteArray("bbb\nccc\n");
    // Offset 4 directly follows a break, so bbb is whole and must stay. Only the byte before the
    // window tells this apart from a cut line.
    QTest::newRow("window starts on a line") << QByteArray("aaa\nbbb\nccc\n") << qint64(8) << QByteArray("bbb\nccc\n");
    // Each ж takes two bytes, 8 in all, so offset 4 is the second byte of a ж. The only break in
    // the window ends the file, which leaves nothing.
    QTest::newRow("cut inside a character") << QByteArray("ж\nжж\n") << qint64(4) << QByteArray();
    QTest::newRow("one endless line") << QByteArray(100, 'x') << qint64(10) << QByteArray();
}

void TestLogReader::fileEndIsReadFromTheEnd()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, maxBytes);
    QFETCH(QByteArray, end);
    const TextFileTail::Outcome outcome = TextFileTail::read(writeFile(bytes), maxBytes);
    QVERIFY(outcome.exists);
    QVERIFY(!outcome.error);
    QCOMPARE(outcome.bytes, end);
}

void TestLogReader::missingFileIsNoError()
{
    const LogTail::Outcome outcome = LogTail::read(m_dir.filePath(QStringLiteral("absent/halvex.log")));
    QVERIFY(!outcome.exists);
    QVERIFY(!outcome.error);
    QVERIFY(outcome.text.isEmpty());
}

void TestLogReader::invalidUtf8IsAnError()
{
    // A stray continuation byte and a truncated sequence at the end.
    const LogTail::Outcome broken = LogTail::read(writeFile("fine\n\x80 bad\n"));
    QVERIFY(broken.error);
    QCOMPARE(*broken.error, QStringLiteral("the file is not valid UTF-8"));
    // One bad byte rejects the whole tail; the good line before it is not returned either.
    QVERIFY(broken.text.isEmpty());

    // 0xd0 opens a two-byte sequence and the file ends before its second byte.
    const LogTail::Outcome cut = LogTail::read(writeFile("fine\n\xd0"));
    QVERIFY(cut.error);
}

void TestLogReader::truncateKeepsAnEmptyFile()
{
    const QString path = writeFile("one\ntwo\n");
    QVERIFY(LogTail::truncate(path));
    QVERIFY(QFile::exists(path));
    QCOMPARE(QFileInfo(path).size(), 0);
}

void TestLogReader::truncateOfMissingFileCreatesNothing()
{
    const QString path = m_dir.filePath(QStringLiteral("never.log"));
    QVERIFY(LogTail::truncate(path));
    QVERIFY(!QFile::exists(path));
}

void TestLogReader::readerLoadsOffTheUiThread()
{
    const QString path = writeFile(numberedLines(1000, "\n"));
    LogFileReader reader([path] { return path; });
    // A new reader counts as loading before any reload, and its path stays empty until then.
    QVERIFY(reader.loading());
    QVERIFY(reader.path().isEmpty());

    reader.reload();
    // The read runs on a worker: the UI thread sees it still loading.
    QVERIFY(reader.loading());
    QCOMPARE(reader.path(), path);
    // QTRY_VERIFY keeps processing events while it waits, which lets the worker's result reach
    // this thread.
    QTRY_VERIFY(!reader.loading());
    QCOMPARE(reader.text(), expectedLines(801, 1000));
}

void TestLogReader::readerReportsInvalidUtf8()
{
    const QString path = writeFile("ok\n\xc3\x28\n");
    LogFileReader reader([path] { return path; });
    reader.reload();
    QTRY_VERIFY(!reader.loading());
    QCOMPARE(reader.text(), QStringLiteral("Error reading logs: the file is not valid UTF-8"));
}

void TestLogReader::readerClearEmptiesFileAndText()
{
    const QString path = writeFile("one\ntwo\n");
    LogFileReader reader([path] { return path; });
    QSignalSpy cleared(&reader, &LogFileReader::cleared);

    // Before the first load there is no path and nothing to clear.
    reader.clear();
    // Leaves time for a wrongly started clear to show up in the spy or in the file size.
    QTest::qWait(50);
    QCOMPARE(cleared.count(), 0);
    QCOMPARE(QFileInfo(path).size(), 8);

    reader.reload();
    QTRY_VERIFY(!reader.loading());
    QCOMPARE(reader.text(), QStringLiteral("one\ntwo"));
    reader.clear();
    QTRY_COMPARE(cleared.count(), 1);
    QVERIFY(reader.text().isEmpty());
    QVERIFY(QFile::exists(path));
    QCOMPARE(QFileInfo(path).size(), 0);
}

void TestLogReader::readerKeepsOnlyTheNewestRead()
{
    QString path = writeFile("old\n");
    // Captured by reference, so assigning to path below changes what the second reload opens.
    LogFileReader reader([&path] { return path; });
    reader.reload();
    path = m_dir.filePath(QStringLiteral("other.log"));
    {
        // The inner scope closes the file, which flushes its buffer to disk before the reader
        // opens it.
        QFile other(path);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("new\n");
    }
    reader.reload();
    QTRY_VERIFY(!reader.loading());
    // Give the superseded read every chance to land: it must not.
    QTest::qWait(50);
    QCOMPARE(reader.text(), QStringLiteral("new"));
    QCOMPARE(reader.path(), path);
}

QTEST_MAIN(TestLogReader)
#include "tst_log_reader.moc"
