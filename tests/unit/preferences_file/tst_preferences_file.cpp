// SPDX-License-Identifier: MIT
// The preferences as the product keeps them: a real INI file in a temporary
// folder, read back by a second store as the next start would.
#include "services/storage/SettingsPreferencesStore.h"
#include "services/tunnel/SavedConfigList.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>

namespace {

constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// What "its owner's only" can mean to a test here. On Unix: the mode bits
// (Qt also reports the "user" bits, which mirror the owner's there).
// Windows keeps other users out through the ACL the file inherits from the
// user's profile folder, which the store leaves alone; Qt reports every
// read bit there, and a missing write bit as the read-only attribute, so
// what the narrowing must keep is the owner's own read and write access.
QFileDevice::Permissions ownerAccess(const QString &path)
{
#if defined(Q_OS_UNIX)
    return QFile::permissions(path)
           & (OwnerOnly | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup
              | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
#else
    return QFile::permissions(path) & (OwnerOnly | QFileDevice::ExeOwner);
#endif
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The copies kept aside beside the preferences file.
QStringList corruptCopies(const QString &preferencesPath)
{
    return QDir(QFileInfo(preferencesPath).absolutePath())
        .entryList({QStringLiteral("preferences.ini.corrupt-*")}, QDir::Files);
}

} // namespace

class TestPreferencesFile : public QObject {
    Q_OBJECT

    QString m_path;
    std::unique_ptr<QTemporaryDir> m_folder;

private slots:
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        m_path = m_folder->filePath(QStringLiteral("config/preferences.ini"));
    }

    // The file holds pre-shared keys: it is owner-only before anything is
    // written to it, and stays so, also when it was wider before.
    void ownerOnlyFromTheStart()
    {
        SettingsPreferencesStore store(m_path);
        QVERIFY(QFile::exists(m_path));
        QCOMPARE(ownerAccess(m_path), OwnerOnly);
        store.setString(QStringLiteral("psk"), QStringLiteral("k-1"));
        QCOMPARE(ownerAccess(m_path), OwnerOnly);

        QFile::setPermissions(m_path, OwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        SettingsPreferencesStore again(m_path);
        QCOMPARE(ownerAccess(m_path), OwnerOnly);
        QCOMPARE(again.string(QStringLiteral("psk")), std::optional<QString>(QStringLiteral("k-1")));
    }

    // Every kind of value comes back as it went in, through the text of the
    // file: a one-item list stays a list, an empty one stays empty.
    void valuesSurviveTheFile_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("kind");
        QTest::newRow("true") << QVariant(true) << "bool";
        QTest::newRow("false") << QVariant(false) << "bool";
        QTest::newRow("zero") << QVariant(qint64(0)) << "integer";
        QTest::newRow("largest 64-bit") << QVariant(std::numeric_limits<qint64>::max()) << "integer";
        QTest::newRow("negative") << QVariant(qint64(-42)) << "integer";
        QTest::newRow("fraction") << QVariant(0.125) << "number";
        QTest::newRow("text with INI syntax") << QVariant(QStringLiteral("a=b;c #d [e] \"f\"\\g,h")) << "string";
        QTest::newRow("text with a line break") << QVariant(QStringLiteral("one\ntwo\r\nthree")) << "string";
        QTest::newRow("non-ASCII") << QVariant(QStringLiteral("Zürich — 東京 🙂")) << "string";
        QTest::newRow("empty text") << QVariant(QString()) << "string";
        QTest::newRow("one-item list") << QVariant(QStringList{QStringLiteral("only")}) << "list";
        QTest::newRow("one-item list with a comma") << QVariant(QStringList{QStringLiteral("a,b")}) << "list";
        QTest::newRow("empty list") << QVariant(QStringList()) << "list";
        QTest::newRow("list") << QVariant(QStringList{QStringLiteral("x"), QString(), QStringLiteral("y z")}) << "list";
    }

    void valuesSurviveTheFile()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, kind);
        const QString key = QStringLiteral("halvex.test.value");
        {
            SettingsPreferencesStore store(m_path);
            store.setValue(key, value);
        }
        const SettingsPreferencesStore read(m_path);
        QVERIFY(read.contains(key));
        if (kind == QLatin1String("bool"))
            QCOMPARE(read.boolean(key), std::optional<bool>(value.toBool()));
        else if (kind == QLatin1String("integer"))
            QCOMPARE(read.integer(key), std::optional<qint64>(value.toLongLong()));
        else if (kind == QLatin1String("number"))
            QCOMPARE(read.number(key), std::optional<double>(value.toDouble()));
        else if (kind == QLatin1String("string"))
            QCOMPARE(read.string(key), std::optional<QString>(value.toString()));
        else
            QCOMPARE(read.stringList(key), std::optional<QStringList>(value.toStringList()));
    }

    // The saved configurations, keys and all, read back equal.
    void savedConfigurationsRoundTrip()
    {
        TunnelConfig first;
        first.server = QStringLiteral("a.example:443");
        first.sni = QStringLiteral("front.example");
        first.userId = QStringLiteral("u-1");
        first.psk = QStringLiteral("k=1;#2\"3");
        TunnelConfig second = first;
        second.server = QStringLiteral("[2001:db8::1]:8443");
        second.psk = QStringLiteral("k-2");
        const QString text = QString::fromUtf8(SavedConfigList::write({first, second}));
        {
            SettingsPreferencesStore store(m_path);
            store.setString(QStringLiteral("saved_configs"), text);
        }
        const SettingsPreferencesStore read(m_path);
        const SavedConfigList::ReadResult result =
            SavedConfigList::read(read.string(QStringLiteral("saved_configs")).value_or(QString()));
        QVERIFY(result.problems.isEmpty());
        QCOMPARE(result.configs.size(), 2);
        QCOMPARE(result.configs.at(0).psk, first.psk);
        QCOMPARE(result.configs.at(1).server, second.server);
    }

    // A file that is not preferences any more is kept aside, byte for byte,
    // and the client starts from the defaults with a line in the log.
    void corruptFileIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("binary") << QByteArray("\x00\x01\x02garbage\xff\xfe", 12);
        QTest::newRow("zeroed by a crash") << QByteArray(4096, '\0');
        QTest::newRow("unclosed section") << QByteArray("[General\nkey=1\n");
        QTest::newRow("words without keys") << QByteArray("this is not a settings file\n");
    }

    void corruptFileIsKeptAside()
    {
        QFETCH(QByteArray, bytes);
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        writeFile(m_path, bytes);
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression(QStringLiteral("^\\[preferences\\] .* could not be read; kept as .*")));
        SettingsPreferencesStore store(m_path);
        QVERIFY(store.keys().isEmpty());
        QCOMPARE(ownerAccess(m_path), OwnerOnly);

        const QStringList copies = corruptCopies(m_path);
        QCOMPARE(copies.size(), 1);
        QFile copy(QFileInfo(m_path).absolutePath() + QLatin1Char('/') + copies.first());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), bytes);

        store.setBool(QStringLiteral("halvex.test.flag"), true);
        QCOMPARE(SettingsPreferencesStore(m_path).boolean(QStringLiteral("halvex.test.flag")),
                 std::optional<bool>(true));
    }

    // Files the reader takes as they are: nothing is moved.
    void readableFilesStay_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("keys");
        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("comments and a section only") << QByteArray("; note\n# other\n[General]\n\n") << 0;
        QTest::newRow("keys") << QByteArray("[General]\nlanguage=de\nautoconnect=true\n") << 2;
    }

    void readableFilesStay()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, keys);
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        writeFile(m_path, bytes);
        SettingsPreferencesStore store(m_path);
        QCOMPARE(store.keys().size(), keys);
        QVERIFY(corruptCopies(m_path).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPreferencesFile)
#include "tst_preferences_file.moc"
