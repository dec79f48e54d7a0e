// SPDX-License-Identifier: MIT
// `cmake --install` of this build into a DESTDIR, checked the way a user's
// system would meet it: every file in its place, the client starting from
// the tree and loading the installed core with no environment pointing
// there, and the desktop entry and AppStream data passing their validators.
#include "BuildConfig.h"
#include "InstalledFiles.h"
#include "ProcessRun.h"
#include "support/MappedFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLibraryInfo>
#include <QPainter>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QXmlStreamReader>

#include <memory>

using InstalledFiles::Kind;
Q_DECLARE_METATYPE(InstalledFiles::Kind)

namespace {

// The prefix the tree is installed under, as the package does.
const QString kPrefix = QStringLiteral("/usr");

// The environment of a user's session, without anything that could lead
// the client to a library outside the installed tree.
QProcessEnvironment cleanEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name :
         {"LD_LIBRARY_PATH", "LD_PRELOAD", "QT_PLUGIN_PATH", "QML2_IMPORT_PATH", "QML_IMPORT_PATH", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    return env;
}

// The key=value lines of the [Desktop Entry] group.
QMap<QString, QString> desktopEntry(const QString &path)
{
    QFile file(path);
    QMap<QString, QString> keys;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    bool inEntry = false;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('[')))
            inEntry = line == QLatin1String("[Desktop Entry]");
        else if (inEntry && line.contains(QLatin1Char('=')) && !line.startsWith(QLatin1Char('#')))
            keys.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    }
    return keys;
}

// Share of pixels whose colour differs noticeably between two pictures.
double differingShare(const QImage &a, const QImage &b)
{
    const QImage left = a.convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32);
    int differing = 0;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            const QRgb p = left.pixel(x, y);
            const QRgb q = right.pixel(x, y);
            const int distance = qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q))
                                 + qAbs(qAlpha(p) - qAlpha(q));
            if (distance > 96)
                ++differing;
        }
    }
    return double(differing) / (left.width() * left.height());
}

} // namespace

class TestInstallTree : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void installsEachFile_data();
    void installsEachFile();
    void iconsHaveTheirSize_data();
    void iconsHaveTheirSize();
    void scalableIconDrawsTheSameMark();
    void versionRunsFromTheTree();
    void clientLoadsTheInstalledCore();
    void scannerModuleImportsFromTheTree();
    void desktopEntryValidates();
    void desktopEntryHandlesTheLinks();
    void metainfoValidates();
    void metainfoScreenshotsExist();
    void polkitActionAsksForTheUsersOwnCredentials();

private:
    QString installed(const QString &relative) const { return m_root + kPrefix + QLatin1Char('/') + relative; }

    std::unique_ptr<QTemporaryDir> m_destdir;
    QString m_root;
};

void TestInstallTree::initTestCase()
{
    m_destdir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_destdir->isValid());
    m_root = m_destdir->path() + QStringLiteral("/root");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DESTDIR"), m_root);
    const ProcessRun install = runProcess(QStringLiteral(HALVEX_CMAKE_COMMAND),
                                          {QStringLiteral("--install"), QStringLiteral(HALVEX_BUILD_DIR),
                                           QStringLiteral("--prefix"), kPrefix, QStringLiteral("--strip")},
                                          120000, env);
    QVERIFY2(install.finished && install.exitCode == 0, qPrintable(install.output));
}

void TestInstallTree::installsEachFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<Kind>("kind");
    for (const InstalledFiles::Entry &entry : InstalledFiles::all())
        QTest::newRow(qPrintable(entry.what)) << entry.path << entry.kind;
}

void TestInstallTree::installsEachFile()
{
    QFETCH(QString, path);
    QFETCH(Kind, kind);
    const QFileInfo file(installed(path));
    QVERIFY2(file.isFile(), qPrintable(file.filePath()));
    QVERIFY(file.size() > 0);
    if (kind == Kind::Program)
        QVERIFY(file.isExecutable());
    if (kind == Kind::Data)
        QVERIFY(!file.isExecutable());
}

void TestInstallTree::iconsHaveTheirSize_data()
{
    QTest::addColumn<int>("size");
    for (const QString &size : InstalledFiles::iconSizes())
        QTest::newRow(qPrintable(size)) << size.toInt();
}

// Each hicolor picture is the mark at exactly its folder's size, drawn (not
// an empty canvas) with transparent corners around the rounded plate.
void TestInstallTree::iconsHaveTheirSize()
{
    QFETCH(int, size);
    const QImage icon(installed(InstalledFiles::iconPath(QString::number(size))));
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.size(), QSize(size, size));
    QVERIFY(icon.hasAlphaChannel());
    QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(icon.pixel(size / 2, size / 2)), 255);
}

// The scalable icon shows the same mark as the pictures: rendered at 64
// pixels it matches the 64-pixel picture but for anti-aliasing.
void TestInstallTree::scalableIconDrawsTheSameMark()
{
    QSvgRenderer svg(installed(InstalledFiles::scalableIconPath()));
    QVERIFY(svg.isValid());
    QCOMPARE(svg.viewBoxF().width(), svg.viewBoxF().height());
    QImage rendered(64, 64, QImage::Format_ARGB32_Premultiplied);
    rendered.fill(Qt::transparent);
    QPainter painter(&rendered);
    svg.render(&painter);
    painter.end();
    const QImage picture(installed(InstalledFiles::iconPath(QStringLiteral("64"))));
    QVERIFY(!picture.isNull());
    const double share = differingShare(rendered, picture);
    QVERIFY2(share < 0.03, qPrintable(QString::number(share)));
}

void TestInstallTree::versionRunsFromTheTree()
{
    const ProcessRun version =
        runProcess(installed(InstalledFiles::clientPath()), {QStringLiteral("--version")}, 30000, cleanEnvironment());
    QVERIFY2(version.finished && version.exitCode == 0, qPrintable(version.output));
    QCOMPARE(version.output.trimmed(), QStringLiteral("halvex ") + QString::fromUtf8(BuildConfig::buildVersion));
}

// The installed client, started as a user would start it, opens the core
// from the installed tree (not the build, not a search path), draws its
// first window and leaves.
void TestInstallTree::clientLoadsTheInstalledCore()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment env = cleanEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "TMPDIR"})
        env.insert(QString::fromLatin1(name), home.filePath(QString::fromLatin1(name).toLower()));
    // A runtime folder of its own: no other client of this user is met.
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("LOCALAPPDATA"), QString());
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "TMPDIR"})
        QVERIFY(QDir().mkpath(env.value(QString::fromLatin1(name))));
    QVERIFY2(!env.value(QStringLiteral("DISPLAY")).isEmpty(), "the client needs a display (run under xvfb-run)");

    const QString shot = home.filePath(QStringLiteral("first-frame.png"));
    const ProcessRun client =
        runProcess(installed(InstalledFiles::clientPath()), {QStringLiteral("--screenshot"), shot}, 120000, env);
    QVERIFY2(client.finished && client.exitCode == 0, qPrintable(client.output));

    const QString core = QFileInfo(installed(InstalledFiles::corePath())).canonicalFilePath();
    QVERIFY(!core.isEmpty());
    const QRegularExpression loaded(QStringLiteral("^\\[halvex-ffi\\] dylib loaded: (.+)$"),
                                    QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = loaded.match(client.output);
    QVERIFY2(match.hasMatch(), qPrintable(client.output));
    QCOMPARE(QFileInfo(match.captured(1).trimmed()).canonicalFilePath(), core);
    const QImage frame(shot);
    QVERIFY(!frame.isNull());
    QVERIFY(frame.width() > 100 && frame.height() > 100);
}

// The client imports the scanner from <core dir>/qml when the scanner opens;
// the module's plugin must find its library there, not in the build tree.
void TestInstallTree::scannerModuleImportsFromTheTree()
{
    const QString modules = installed(QStringLiteral(HALVEX_CORE_INSTALL_DIR "/qml"));
    QQmlEngine engine;
    // Only the tree and Qt's own modules: the build folder beside this test
    // holds a module of the same name.
    engine.setImportPathList({modules, QLibraryInfo::path(QLibraryInfo::QmlImportsPath)});
    QQmlComponent component(&engine);
    component.setData("import Halvex.Scanner\nQrScannerController {}", QUrl());
    std::unique_ptr<QObject> controller(component.create());
    QVERIFY2(controller, qPrintable(component.errorString()));
    QCOMPARE(controller->metaObject()->className(), "QrScannerController");

    const QList<QByteArray> mapped = mappedFiles();
    for (const QString &path : {InstalledFiles::scannerModulePath(QStringLiteral("libhalvex_scannerplugin.so")),
                                QStringLiteral(HALVEX_CORE_INSTALL_DIR "/libhalvex_scanner.so")}) {
        const QString file = QFileInfo(installed(path)).canonicalFilePath();
        QVERIFY2(!file.isEmpty() && mapped.contains(file.toUtf8()), qPrintable(path));
    }
}

void TestInstallTree::desktopEntryValidates()
{
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    QVERIFY2(!validator.isEmpty(), "desktop-file-validate is needed (package desktop-file-utils)");
    const ProcessRun check = runProcess(validator, {installed(InstalledFiles::desktopEntryPath())}, 30000);
    qInfo().noquote() << "desktop-file-validate:"
                      << (check.output.isEmpty() ? QStringLiteral("(no findings)") : check.output);
    QVERIFY2(check.finished && check.exitCode == 0, qPrintable(check.output));
    // Warnings and hints count too.
    QVERIFY2(check.output.trimmed().isEmpty(), qPrintable(check.output));
}

// Links from a browser reach the client: both schemes are registered and the
// link is handed over as the argument.
void TestInstallTree::desktopEntryHandlesTheLinks()
{
    const QMap<QString, QString> entry = desktopEntry(installed(InstalledFiles::desktopEntryPath()));
    QVERIFY(!entry.isEmpty());
    const QStringList mimeTypes = entry.value(QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QVERIFY(mimeTypes.contains(QStringLiteral("x-scheme-handler/halvex")));
    QVERIFY(mimeTypes.contains(QStringLiteral("x-scheme-handler/halvex-login")));
    const QStringList exec = entry.value(QStringLiteral("Exec")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QCOMPARE(exec.value(0), QFileInfo(InstalledFiles::clientPath()).fileName());
    QVERIFY(exec.contains(QStringLiteral("%u")));
    // The icon it names is installed in the theme.
    QCOMPARE(entry.value(QStringLiteral("Icon")), InstalledFiles::appId());
    QVERIFY(QFileInfo::exists(installed(InstalledFiles::scalableIconPath())));
}

void TestInstallTree::metainfoValidates()
{
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("appstreamcli"));
    QVERIFY2(!validator.isEmpty(), "appstreamcli is needed (package appstream)");
    const ProcessRun check = runProcess(
        validator, {QStringLiteral("validate"), QStringLiteral("--no-net"), installed(InstalledFiles::metainfoPath())},
        60000);
    qInfo().noquote() << "appstreamcli validate --no-net:" << check.output.trimmed();
    QVERIFY2(check.finished && check.exitCode == 0, qPrintable(check.output));
}

// Every screenshot the AppStream data names is one of the screenshot
// script's pictures, at the size the data gives; the component points at
// the installed desktop entry and at this version.
void TestInstallTree::metainfoScreenshotsExist()
{
    QFile file(installed(InstalledFiles::metainfoPath()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    int screenshots = 0;
    QString id, launchable, release;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("id")) {
            id = xml.readElementText();
        } else if (xml.name() == QLatin1String("launchable")) {
            launchable = xml.readElementText();
        } else if (xml.name() == QLatin1String("release")) {
            release = xml.attributes().value(QStringLiteral("version")).toString();
        } else if (xml.name() == QLatin1String("image")) {
            const int width = xml.attributes().value(QStringLiteral("width")).toInt();
            const int height = xml.attributes().value(QStringLiteral("height")).toInt();
            const QUrl url(xml.readElementText().trimmed());
            QCOMPARE(url.scheme(), QStringLiteral("https"));
            const QString picture = QStringLiteral(HALVEX_SOURCE_DIR "/docs/screenshots/") + url.fileName();
            QImageReader reader(picture);
            QVERIFY2(reader.canRead(), qPrintable(picture));
            QCOMPARE(reader.size(), QSize(width, height));
            ++screenshots;
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(id, InstalledFiles::appId());
    QCOMPARE(launchable, InstalledFiles::appId() + QStringLiteral(".desktop"));
    QCOMPARE(release, QStringLiteral(HALVEX_PROJECT_VERSION));
    QVERIFY(screenshots >= 3);
}

// The action the client asks for is the one installed, and the desktop's
// agent asks the user for their own credentials (auth_self) in every kind
// of session: never an administrator's, never granted without asking.
void TestInstallTree::polkitActionAsksForTheUsersOwnCredentials()
{
    QFile file(installed(InstalledFiles::polkitPolicyPath()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QStringList actions;
    QMap<QString, QString> defaults;
    bool inOurs = false;
    bool inDefaults = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("action")) {
            const QString id = xml.attributes().value(QStringLiteral("id")).toString();
            actions.append(id);
            inOurs = id == QString::fromUtf8(BuildConfig::polkitActionId);
        } else if (xml.isStartElement() && xml.name() == QLatin1String("defaults")) {
            inDefaults = true;
        } else if (xml.isEndElement() && xml.name() == QLatin1String("defaults")) {
            inDefaults = false;
        } else if (xml.isStartElement() && inOurs && inDefaults) {
            defaults.insert(xml.name().toString(), xml.readElementText());
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(actions, QStringList{QString::fromUtf8(BuildConfig::polkitActionId)});
    for (const char *key : {"allow_any", "allow_inactive", "allow_active"})
        QCOMPARE(defaults.value(QString::fromLatin1(key)), QStringLiteral("auth_self"));
}

QTEST_MAIN(TestInstallTree)
#include "tst_install_tree.moc"
