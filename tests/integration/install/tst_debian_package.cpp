// SPDX-License-Identifier: MIT
// The Debian package CPack builds from the install rules, built once here:
// it holds exactly the installed files, with their modes, and its control
// fields name what the client needs at run time.
#include "BuildConfig.h"
#include "InstalledFiles.h"
#include "ProcessRun.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using InstalledFiles::Kind;
Q_DECLARE_METATYPE(InstalledFiles::Kind)

namespace {

const QString kPrefix = QStringLiteral("/usr");

// A comma-separated relation field without version constraints:
// "libc6 (>= 2.34), a | b" gives {"libc6", "a | b"}.
QStringList relations(const QString &field)
{
    QStringList names;
    static const QRegularExpression version(QStringLiteral("\\s*\\([^)]*\\)"));
    for (QString relation : field.split(QLatin1Char(','), Qt::SkipEmptyParts))
        names.append(relation.remove(version).simplified());
    return names;
}

} // namespace

class TestDebianPackage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void holdsEachFile_data();
    void holdsEachFile();
    void holdsNothingElse();
    void controlFields();
    void dependsOnWhatTheClientLoads_data();
    void dependsOnWhatTheClientLoads();
    void passesLintian();
    void manualPageNamesEveryOption();

private:
    QString field(const QString &name) const { return m_fields.value(name); }

    std::unique_ptr<QTemporaryDir> m_work;
    QString m_package;
    // "./usr/bin/halvex" → the mode column of dpkg-deb -c, for regular files.
    QMap<QString, QString> m_files;
    QMap<QString, QString> m_fields;
};

void TestDebianPackage::initTestCase()
{
    for (const char *tool : {"dpkg-deb", "dpkg-shlibdeps"})
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
                 "dpkg-deb and dpkg-shlibdeps are needed (packages dpkg, dpkg-dev)");
    m_work = std::make_unique<QTemporaryDir>();
    QVERIFY(m_work->isValid());
    const ProcessRun cpack =
        runProcess(QStringLiteral(HALVEX_CPACK_COMMAND),
                   {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                    QStringLiteral(HALVEX_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), m_work->path()},
                   240000);
    QVERIFY2(cpack.finished && cpack.exitCode == 0, qPrintable(cpack.output));
    const QStringList packages = QDir(m_work->path()).entryList({QStringLiteral("*.deb")}, QDir::Files);
    QCOMPARE(packages.size(), 1);
    m_package = m_work->filePath(packages.first());
    qInfo().noquote() << "package:" << packages.first();

    const ProcessRun contents = runProcess(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), m_package}, 30000);
    QVERIFY2(contents.finished && contents.exitCode == 0, qPrintable(contents.output));
    qInfo().noquote() << "dpkg-deb -c:\n" + contents.output.trimmed();
    // "-rwxr-xr-x root/root  12345 2024-01-01 00:00 ./usr/bin/halvex"
    for (const QString &line : contents.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList columns = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (columns.size() >= 6 && columns.first().startsWith(QLatin1Char('-')))
            m_files.insert(columns.last(), columns.first());
    }

    const ProcessRun info = runProcess(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), m_package}, 30000);
    QVERIFY2(info.finished && info.exitCode == 0, qPrintable(info.output));
    qInfo().noquote() << "dpkg-deb --field:\n" + info.output.trimmed();
    QString last;
    for (const QString &line : info.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1Char(' ')) && !last.isEmpty()) {
            m_fields[last] += QLatin1Char('\n') + line.trimmed();
        } else {
            last = line.section(QLatin1Char(':'), 0, 0);
            m_fields.insert(last, line.section(QLatin1Char(':'), 1).trimmed());
        }
    }
}

void TestDebianPackage::holdsEachFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<Kind>("kind");
    for (const InstalledFiles::Entry &entry : InstalledFiles::all())
        QTest::newRow(qPrintable(entry.what)) << entry.path << entry.kind;
}

void TestDebianPackage::holdsEachFile()
{
    QFETCH(QString, path);
    QFETCH(Kind, kind);
    const QString inPackage = QStringLiteral(".") + kPrefix + QLatin1Char('/') + path;
    QVERIFY2(m_files.contains(inPackage), qPrintable(inPackage));
    const QString mode = m_files.value(inPackage);
    if (kind == Kind::Program)
        QCOMPARE(mode, QStringLiteral("-rwxr-xr-x"));
    if (kind == Kind::Data)
        QCOMPARE(mode, QStringLiteral("-rw-r--r--"));
}

// No build or test leftovers (the emulator, test programs, fake cores, the
// icon renderer) travel in the package.
void TestDebianPackage::holdsNothingElse()
{
    QStringList expected;
    for (const InstalledFiles::Entry &entry : InstalledFiles::all())
        expected.append(QStringLiteral(".") + kPrefix + QLatin1Char('/') + entry.path);
    QStringList unexpected;
    for (const QString &file : m_files.keys()) {
        if (!expected.contains(file))
            unexpected.append(file);
    }
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QLatin1Char(' '))));
}

void TestDebianPackage::controlFields()
{
    QCOMPARE(field(QStringLiteral("Package")), QStringLiteral("halvex"));
    QCOMPARE(field(QStringLiteral("Version")), QString::fromUtf8(BuildConfig::buildVersion));
    const ProcessRun architecture = runProcess(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")}, 10000);
    QCOMPARE(field(QStringLiteral("Architecture")), architecture.output.trimmed());
    QVERIFY(!field(QStringLiteral("Maintainer")).isEmpty());
    // A summary line, then the long text as continuation lines (a CMake
    // list would leave a stray ";" in it).
    const QString description = field(QStringLiteral("Description"));
    QVERIFY(description.contains(QLatin1Char('\n')));
    QVERIFY2(!description.contains(QLatin1Char(';')), qPrintable(description));
    QCOMPARE(field(QStringLiteral("Section")), QStringLiteral("net"));
    // System authentication needs polkit, but the client runs without it.
    QVERIFY(relations(field(QStringLiteral("Recommends"))).contains(QStringLiteral("polkitd | policykit-1")));
}

// Libraries the client links (found by dpkg-shlibdeps) and modules it only
// loads at run time (named by the build) both make the package depend on
// their packages.
void TestDebianPackage::dependsOnWhatTheClientLoads_data()
{
    QTest::addColumn<QString>("package");
    for (const char *name : {"libc6", "libqt6core6", "libqt6gui6", "libqt6quick6", "libqt6dbus6", "libqt6keychain1",
                             "libqt6svg6", "qml6-module-qtquick", "qml6-module-qtquick-controls",
                             "qml6-module-qtquick-layouts", "qml6-module-qtmultimedia"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestDebianPackage::dependsOnWhatTheClientLoads()
{
    QFETCH(QString, package);
    const QStringList depends = relations(field(QStringLiteral("Depends")));
    QVERIFY2(depends.contains(package), qPrintable(depends.join(QStringLiteral(", "))));
}

// Guards against a package Debian's checker finds fault with: a missing or
// free-form copyright file, no changelog, no manual page, long description
// lines, ldconfig calls for libraries in a private folder, and whatever
// else lintian reports as an error or a warning.
void TestDebianPackage::passesLintian()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("lintian")).isEmpty(),
             "lintian is needed (scripts/setup.sh installs it)");
    const ProcessRun lintian = runProcess(
        QStringLiteral("lintian"), {QStringLiteral("--tag-display-limit"), QStringLiteral("0"), m_package}, 120000);
    QVERIFY2(lintian.finished, qPrintable(lintian.output));
    QStringList findings;
    for (const QString &line : lintian.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("E: ")) || line.startsWith(QLatin1String("W: ")))
            findings.append(line);
    }
    QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QLatin1Char('\n'))));
    // No maintainer script at all: there is nothing to do at installation.
    const ProcessRun control = runProcess(QStringLiteral("dpkg-deb"), {QStringLiteral("--info"), m_package}, 30000);
    QVERIFY(control.finished && control.exitCode == 0);
    for (const char *script : {"preinst", "postinst", "prerm", "postrm"})
        QVERIFY2(!control.output.contains(QLatin1String(script)), qPrintable(control.output));
}

// Guards against a manual page that drifts from the client: every option
// `halvex --help` lists is described in the packaged page.
void TestDebianPackage::manualPageNamesEveryOption()
{
    const QString tree = m_work->filePath(QStringLiteral("unpacked"));
    const ProcessRun unpack = runProcess(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_package, tree}, 30000);
    QVERIFY2(unpack.finished && unpack.exitCode == 0, qPrintable(unpack.output));
    const ProcessRun page = runProcess(
        QStringLiteral("gzip"),
        {QStringLiteral("-dc"), tree + kPrefix + QLatin1Char('/') + InstalledFiles::manualPagePath()}, 10000);
    QVERIFY2(page.finished && page.exitCode == 0, qPrintable(page.output));
    // roff writes a plain hyphen as "\-".
    const QString text = QString(page.output).remove(QLatin1Char('\\'));

    const ProcessRun help =
        runProcess(QStringLiteral(HALVEX_BUILD_DIR "/bin/halvex"), {QStringLiteral("--help")}, 30000);
    QVERIFY2(help.finished && help.exitCode == 0, qPrintable(help.output));
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])--[a-z][a-z-]+"));
    QStringList options;
    for (auto match = option.globalMatch(help.output); match.hasNext();)
        options.append(match.next().captured());
    options.removeDuplicates();
    QVERIFY(options.contains(QStringLiteral("--status")));
    for (const QString &name : std::as_const(options))
        QVERIFY2(text.contains(name), qPrintable(name));
    for (const char *scheme : {"halvex://", "halvex-login://"})
        QVERIFY2(text.contains(QLatin1String(scheme)), scheme);
    QVERIFY(text.contains(QLatin1String(".SH EXIT STATUS")));
}

QTEST_GUILESS_MAIN(TestDebianPackage)
#include "tst_debian_package.moc"
