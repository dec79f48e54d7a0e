// SPDX-License-Identifier: MIT
// Scanning from the connect screen as a signed-in user does it: codes reach
// the scanner as camera frames through the video output's sink (the path a
// camera's frames take), as picture files, from the clipboard and from the
// screen; config links land in the saved servers, sign-in links go through
// the approval screen to the emulator.
#include "screens/qr/ScannedLinkImporter.h"
#include "services/qr/QrScanDecoder.h"
#include "services/account/AccountService.h"
#include "services/account/QrLoginLink.h"
#include "services/host/UserAgent.h"
#include "services/tunnel/TunnelProvider.h"
#include "support/AccountUiDriver.h"
#include "support/QrPictures.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QCameraDevice>
#include <QMediaDevices>
#include <QPainter>
#include <QRasterWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVideoSink>
#include <QtTest>

#include <memory>

using namespace QrPictures;

namespace {

const QString ApprovePath = QStringLiteral("/api/v1/auth/qr/approve");
const QString ConfigLink = QStringLiteral(
    "halvex://user-7:psk-secret@VPN.example.net:8443?tr=obfs&sni=cdn.example&fp=firefox&tp=&dns=9.9.9.9:53");

// A window that shows one picture, as a browser page with a code would.
class PictureWindow : public QRasterWindow {
public:
    explicit PictureWindow(QImage picture) : m_picture(std::move(picture)) { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, m_picture);
    }

private:
    QImage m_picture;
};

} // namespace

class TestQrScanner : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void withoutACameraTheDesktopSourcesAreOffered();
    void cameraFrameWithAConfigLinkAddsTheServer();
    void codesThisScannerCannotUseAreSkipped();
    void invalidConfigLinkIsReportedAndNothingAdded_data();
    void invalidConfigLinkIsReportedAndNothingAdded();
    void signInLinkApprovedReachesTheEmulator();
    void cancelledCheckSendsNothing();
    void buttonsAreInertWhileTheApprovalRuns();
    void chooseImageWithoutTheDialogModuleSaysSo();
    void chooseImageOpensTheFileDialog();
    void pictureFileWithoutACodeKeepsTheScannerOpen();
    void pastedImageAndPastedFile();
    void emptyClipboardSaysSo();
    void codeOnTheScreenIsRead();
    void signInLinkWhileSignedOutAsksToSignInFirst();

private:
    void closeMessages();
    void openScanner();
    QObject *controller() const;
    void feedFrame(const QImage &picture);
    // The saved configurations for that server (a managed sync may reorder
    // the list at any time, so tests look servers up).
    QList<TunnelConfig> saved(const QString &server) const;
    static QString linkFor(const QString &host);
    QString startOtherDeviceSignIn();
    QrLoginPoll::Status otherDeviceStatus(const QString &nonce);
    void openApprovalFor(const QString &nonce);
    void passTheCheck();
    QString lastSnackbar();

    DevServer m_server;
    QTemporaryDir m_folder;
    std::unique_ptr<AccountUiDriver> m_ui;
    std::shared_ptr<AccountService> m_otherDevice;
};

void TestQrScanner::initTestCase()
{
    UserAgent::init(QStringLiteral("0.1.14+test"), QStringLiteral("linux"));
    if (!m_server.start())
        QFAIL(qPrintable(m_server.error()));
    m_ui = std::make_unique<AccountUiDriver>(m_server, QStringLiteral("halvex_absent_in_qr_test"));
    m_ui->rig->host.label = QStringLiteral("Linux");
    QVERIFY(m_ui->start());
    QVERIFY(m_ui->signInWithEmail(AccountUiDriver::DemoEmail, AccountUiDriver::DemoPassword));
    m_otherDevice = AccountService::create(m_server.apiBaseUrl(), QStringLiteral("Windows"),
                                           [] { return QDateTime::currentDateTime(); });
}

void TestQrScanner::init()
{
    m_server.resetCounters();
    m_server.clearFaults();
    QVERIFY(m_ui->account().signedIn());
    QTRY_VERIFY(m_ui->shown(QStringLiteral("connectScreen")));
}

// Whatever a test left open goes, as Escape would take it.
void TestQrScanner::cleanup()
{
    QObject *main = m_ui->item(QStringLiteral("mainScreen"));
    for (int i = 0; main && i < 3; ++i)
        QMetaObject::invokeMethod(main, "closeScreen");
    closeMessages();
    QTRY_VERIFY(!m_ui->item(QStringLiteral("qrScannerScreen")));
    QTRY_VERIFY(!m_ui->item(QStringLiteral("qrApproveConfirmScreen")));
}

void TestQrScanner::closeMessages()
{
    for (QObject *snackbar : m_ui->rig->window()->findChildren<QObject *>(QStringLiteral("connectSnackbar")))
        QMetaObject::invokeMethod(snackbar, "close");
    QTRY_VERIFY(!m_ui->popupVisible(QStringLiteral("connectSnackbar")));
}

void TestQrScanner::openScanner()
{
    QVERIFY(m_ui->clickWhenShown(QStringLiteral("scanQrButton")));
    QTRY_VERIFY(m_ui->shown(QStringLiteral("qrScannerScreen")));
    QVERIFY(m_ui->stackSettled());
}

QObject *TestQrScanner::controller() const
{
    QQuickItem *screen = m_ui->item(QStringLiteral("qrScannerScreen"));
    return screen ? screen->findChild<QObject *>(QStringLiteral("qrScannerController")) : nullptr;
}

// Hands the picture to the scanner's video output as a camera would: an
// NV12 frame set on the output's sink.
void TestQrScanner::feedFrame(const QImage &picture)
{
    QQuickItem *output = m_ui->item(QStringLiteral("qrVideoOutput"));
    QVERIFY(output);
    auto *sink = QQmlProperty::read(output, QStringLiteral("videoSink")).value<QVideoSink *>();
    QVERIFY(sink);
    sink->setVideoFrame(videoFrame(picture, QVideoFrameFormat::Format_NV12));
}

QList<TunnelConfig> TestQrScanner::saved(const QString &server) const
{
    QList<TunnelConfig> found;
    for (const TunnelConfig &config : m_ui->rig->app->tunnel().configs()) {
        if (config.server == server)
            found.append(config);
    }
    return found;
}

QString TestQrScanner::linkFor(const QString &host)
{
    return QStringLiteral("halvex://u:k@") + host;
}

// A signed-out device starting a QR sign-in: its nonce.
QString TestQrScanner::startOtherDeviceSignIn()
{
    return AwaitTask::run(m_otherDevice->qrStart()).nonce;
}

QrLoginPoll::Status TestQrScanner::otherDeviceStatus(const QString &nonce)
{
    return AwaitTask::run(m_otherDevice->qrPoll(nonce)).status;
}

void TestQrScanner::openApprovalFor(const QString &nonce)
{
    openScanner();
    feedFrame(placed(own(QrLoginLink::forNonce(nonce)), QSize(640, 480), QPoint(120, 40)));
    QTRY_VERIFY(m_ui->shown(QStringLiteral("qrApproveConfirmScreen")));
    QVERIFY(!m_ui->item(QStringLiteral("qrScannerScreen")));
    QVERIFY(m_ui->stackSettled());
}

// Without a PIN the check warns and lets the user go on.
void TestQrScanner::passTheCheck()
{
    QVERIFY(m_ui->click(QStringLiteral("qrApproveConfirm")));
    QTRY_VERIFY(m_ui->popupOpen(QStringLiteral("localAuthNoLockDialog")));
    QVERIFY(m_ui->clickWhenShown(QStringLiteral("localAuthContinue")));
}

QString TestQrScanner::lastSnackbar()
{
    QString text;
    if (!QTest::qWaitFor([&] { return !(text = m_ui->snackbarText()).isEmpty(); }, 10000))
        qWarning("no message was shown");
    return text;
}

void TestQrScanner::withoutACameraTheDesktopSourcesAreOffered()
{
    if (!QMediaDevices::videoInputs().isEmpty())
        QSKIP("this machine has a camera");
    openScanner();
    QTRY_COMPARE(QQmlProperty::read(controller(), QStringLiteral("cameraStatus")).toInt(), 3 /* NoCamera */);
    QCOMPARE(m_ui->read(QStringLiteral("qrCameraStatusText"), "text").toString(),
             QStringLiteral("No camera found. Choose an image, paste one, or scan your screen instead."));
    for (const char *name : {"qrChooseImage", "qrPasteImage", "qrScanScreen", "qrCameraStatus"})
        QVERIFY2(m_ui->shown(QString::fromLatin1(name)), name);
    for (const char *name : {"qrTorch", "qrSwitchCamera", "qrAimFrame", "qrScanHint"})
        QVERIFY2(!m_ui->shown(QString::fromLatin1(name)), name);

    const int before = int(m_ui->rig->app->tunnel().configs().size());
    QVERIFY(m_ui->click(QStringLiteral("qrScannerBack")));
    QTRY_VERIFY(!m_ui->item(QStringLiteral("qrScannerScreen")));
    QCOMPARE(int(m_ui->rig->app->tunnel().configs().size()), before);
    QVERIFY(m_ui->snackbarText().isEmpty());
}

void TestQrScanner::cameraFrameWithAConfigLinkAddsTheServer()
{
    QVERIFY(saved(QStringLiteral("vpn.example.net:8443")).isEmpty());
    openScanner();
    feedFrame(placed(qrencode(ConfigLink, 4), QSize(1280, 720), QPoint(500, 150)));
    QTRY_VERIFY(!m_ui->item(QStringLiteral("qrScannerScreen")));
    QCOMPARE(lastSnackbar(), QStringLiteral("Server imported from QR code"));

    const QList<TunnelConfig> configs = saved(QStringLiteral("vpn.example.net:8443"));
    QCOMPARE(configs.size(), 1);
    const TunnelConfig &added = configs.first();
    QCOMPARE(added.server, QStringLiteral("vpn.example.net:8443"));
    QCOMPARE(added.userId, QStringLiteral("user-7"));
    QCOMPARE(added.psk, QStringLiteral("psk-secret"));
    QCOMPARE(added.transport, QStringLiteral("obfs"));
    QCOMPARE(added.sni, QStringLiteral("cdn.example"));
    QCOMPARE(added.fingerprint, QStringLiteral("firefox"));
    QCOMPARE(added.trafficProfile, QString());
    QCOMPARE(added.dnsUpstream, QStringLiteral("9.9.9.9:53"));
    QCOMPARE(added.listen, QStringLiteral("127.0.0.1:10800"));
}

// A web address and a code of another app are passed over; the scanner
// keeps looking and takes the next acceptable code.
void TestQrScanner::codesThisScannerCannotUseAreSkipped()
{
    openScanner();
    QObject *scanner = controller();
    auto *decoder = scanner->findChild<QrScanDecoder *>();
    QVERIFY(decoder);
    QSignalSpy scanned(scanner, SIGNAL(scanned(QString)));
    QSignalSpy read(decoder, &QrScanDecoder::frameRead);
    // Each is offered until the reader has read it: frames are dropped while
    // one is in flight, and every other frame is read inverted.
    for (const QString &text :
         {QStringLiteral("https://example.com/halvex"), QStringLiteral("otherapp://halvex://a:b@c")}) {
        const QImage picture = own(text);
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (!decoder->frameInFlight())
                    feedFrame(picture);
                return !read.isEmpty() && read.last().first().toStringList() == QStringList{text};
            },
            10000));
    }
    QVERIFY(m_ui->shown(QStringLiteral("qrScannerScreen")));
    QCOMPARE(scanned.size(), 0);
    const QImage next = own(linkFor(QStringLiteral("after-skips.example")));
    QVERIFY(QTest::qWaitFor(
        [&] {
            if (!m_ui->item(QStringLiteral("qrScannerScreen")))
                return true;
            if (!decoder->frameInFlight())
                feedFrame(next);
            return false;
        },
        10000));
    QTRY_COMPARE(saved(QStringLiteral("after-skips.example:443")).size(), 1);
}

void TestQrScanner::invalidConfigLinkIsReportedAndNothingAdded_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("message");
    QTest::addRow("no host") << QStringLiteral("halvex://user:psk@")
                             << QStringLiteral("Not a valid Halvex config QR code: missing host");
    QTest::addRow("port out of range") << QStringLiteral("halvex://user:psk@host.example:99999")
                                       << QStringLiteral("Not a valid Halvex config QR code: ");
}

void TestQrScanner::invalidConfigLinkIsReportedAndNothingAdded()
{
    QFETCH(QString, link);
    QFETCH(QString, message);
    const int before = int(m_ui->rig->app->tunnel().configs().size());
    openScanner();
    feedFrame(own(link));
    QTRY_VERIFY(!m_ui->item(QStringLiteral("qrScannerScreen")));
    QVERIFY2(lastSnackbar().startsWith(message), qPrintable(m_ui->snackbarText()));
    QCOMPARE(int(m_ui->rig->app->tunnel().configs().size()), before);
}

void TestQrScanner::signInLinkApprovedReachesTheEmulator()
{
    const QString nonce = startOtherDeviceSignIn();
    QVERIFY(!nonce.isEmpty());
    openApprovalFor(nonce);
    QCOMPARE(m_ui->read(QStringLiteral("qrApproveBody"), "text").toString().left(42),
             QStringLiteral("A device wants to sign in to your account."));
    passTheCheck();

    QTRY_VERIFY(!m_ui->item(QStringLiteral("qrApproveConfirmScreen")));
    QCOMPARE(lastSnackbar(), QStringLiteral("Sign-in approved"));
    QCOMPARE(m_server.requestCount(ApprovePath), 1);
    const QJsonObject sent = m_server.lastBody(ApprovePath);
    QCOMPARE(sent.value("nonce").toString(), nonce);
    QCOMPARE(sent.value("device_label").toString(), QStringLiteral("Linux (via QR)"));
    QCOMPARE(otherDeviceStatus(nonce), QrLoginPoll::Status::Approved);
}

void TestQrScanner::cancelledCheckSendsNothing()
{
    const QString nonce = startOtherDeviceSignIn();
    openApprovalFor(nonce);
    QVERIFY(m_ui->click(QStringLiteral("qrApproveConfirm")));
    QTRY_VERIFY(m_ui->popupOpen(QStringLiteral("localAuthNoLockDialog")));
    QVERIFY(m_ui->clickWhenShown(QStringLiteral("localAuthCancel")));
    QTRY_VERIFY(!m_ui->popupVisible(QStringLiteral("localAuthNoLockDialog")));

    QVERIFY(m_ui->shown(QStringLiteral("qrApproveConfirmScreen")));
    QCOMPARE(m_ui->read(QStringLiteral("qrApproveConfirmScreen"), "busy").toBool(), false);
    QCOMPARE(m_server.requestCount(ApprovePath), 0);

    QVERIFY(m_ui->click(QStringLiteral("qrApproveCancel")));
    QTRY_VERIFY(!m_ui->item(QStringLiteral("qrApproveConfirmScreen")));
    QTest::qWait(100);
    QVERIFY(m_ui->snackbarText().isEmpty());
    QCOMPARE(m_server.requestCount(ApprovePath), 0);
    QCOMPARE(otherDeviceStatus(nonce), QrLoginPoll::Status::Pending);
}

void TestQrScanner::buttonsAreInertWhileTheApprovalRuns()
{
    const QString nonce = startOtherDeviceSignIn();
    m_server.delay(ApprovePath, 1500, 1);
    openApprovalFor(nonce);
    passTheCheck();
    QTRY_VERIFY(m_ui->read(QStringLiteral("qrApproveConfirmScreen"), "busy").toBool());
    QVERIFY(m_ui->shown(QStringLiteral("qrApproveProgress")));
    QVERIFY(!m_ui->shown(QStringLiteral("qrApproveCheck")));

    QVERIFY(m_ui->click(QStringLiteral("qrApproveCancel")));
    QVERIFY(m_ui->click(QStringLiteral("qrApproveConfirm")));
    QVERIFY(!m_ui->popupVisible(QStringLiteral("localAuthNoLockDialog")));
    QVERIFY(m_ui->shown(QStringLiteral("qrApproveConfirmScreen")));

    QTRY_VERIFY_WITH_TIMEOUT(!m_ui->item(QStringLiteral("qrApproveConfirmScreen")), 10000);
    QCOMPARE(lastSnackbar(), QStringLiteral("Sign-in approved"));
    QCOMPARE(m_server.requestCount(ApprovePath), 1);
}

// The system's QML modules as a machine without the package of one of them
// has them: a folder of links to every module folder but that one.
QString systemModulesWithout(const QString &root, const QString &module, const QString &into)
{
    const QStringList parts = module.split(u'.');
    QString from = root;
    QString to = into;
    for (int depth = 0; depth < parts.size(); ++depth) {
        if (!QDir().mkpath(to))
            return {};
        const QStringList entries = QDir(from).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            if (entry != parts.at(depth) && !QFile::link(from + u'/' + entry, to + u'/' + entry))
                return {};
        }
        from += u'/' + parts.at(depth);
        to += u'/' + parts.at(depth);
    }
    return into;
}

// Without a file dialog of the desktop's, Qt draws its own with the
// Qt.labs.folderlistmodel module; opening it without that module crashed the
// client. The engine's import path without that module stands for a system
// that lacks its package. Runs before anything opens the dialog, so the
// engine has not imported the module yet.
void TestQrScanner::chooseImageWithoutTheDialogModuleSaysSo()
{
    QQmlEngine &engine = m_ui->rig->app->engine();
    const QStringList importPaths = engine.importPathList();
    const QString system = QLibraryInfo::path(QLibraryInfo::QmlImportsPath);
    QVERIFY(importPaths.contains(system));
    const QString without = systemModulesWithout(system, QStringLiteral("Qt.labs.folderlistmodel"),
                                                 m_folder.filePath(QStringLiteral("system-qml")));
    QVERIFY(!without.isEmpty());
    QStringList paths = importPaths;
    paths.replace(paths.indexOf(system), without);
    engine.setImportPathList(paths);

    openScanner();
    QVERIFY(m_ui->click(QStringLiteral("qrChooseImage")));
    const QString said = lastSnackbar();
    engine.setImportPathList(importPaths);
    QCOMPARE(said, QStringLiteral("Choosing a file isn't available on this system. Paste an image or scan your "
                                  "screen instead."));
    QObject *dialog = m_ui->rig->window()->findChild<QObject *>(QStringLiteral("qrImageDialog"));
    QVERIFY(dialog);
    QVERIFY(!dialog->property("visible").toBool());
    QVERIFY(m_ui->shown(QStringLiteral("qrScannerScreen")));
}

void TestQrScanner::chooseImageOpensTheFileDialog()
{
    openScanner();
    QVERIFY(m_ui->click(QStringLiteral("qrChooseImage")));
    QObject *dialog = m_ui->rig->window()->findChild<QObject *>(QStringLiteral("qrImageDialog"));
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->property("visible").toBool());
    QVERIFY(QMetaObject::invokeMethod(dialog, "reject"));
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QVERIFY(m_ui->shown(QStringLiteral("qrScannerScreen")));
}

void TestQrScanner::pictureFileWithoutACodeKeepsTheScannerOpen()
{
    const QString empty = m_folder.filePath(QStringLiteral("holiday.jpg"));
    QVERIFY(noCode().save(empty));
    const QString code = m_folder.filePath(QStringLiteral("code.webp"));
    QVERIFY(qrencode(linkFor(QStringLiteral("webp.example"))).save(code));

    openScanner();
    QVERIFY(QMetaObject::invokeMethod(controller(), "chooseImage", Q_ARG(QUrl, QUrl::fromLocalFile(empty))));
    QCOMPARE(lastSnackbar(), QStringLiteral("No QR code found in this picture"));
    QVERIFY(m_ui->shown(QStringLiteral("qrScannerScreen")));
    QTRY_VERIFY(m_ui->read(QStringLiteral("qrChooseImage"), "enabled").toBool());

    QVERIFY(QMetaObject::invokeMethod(controller(), "chooseImage", Q_ARG(QUrl, QUrl::fromLocalFile(code))));
    QTRY_VERIFY(!m_ui->item(QStringLiteral("qrScannerScreen")));
    QTRY_COMPARE(saved(QStringLiteral("webp.example:443")).size(), 1);
}

void TestQrScanner::pastedImageAndPastedFile()
{
    QGuiApplication::clipboard()->setImage(
        placed(own(linkFor(QStringLiteral("pasted.example"))), QSize(800, 600), QPoint(100, 50)));
    openScanner();
    QVERIFY(m_ui->click(QStringLiteral("qrPasteImage")));
    QTRY_VERIFY(!m_ui->item(QStringLiteral("qrScannerScreen")));
    QTRY_COMPARE(saved(QStringLiteral("pasted.example:443")).size(), 1);

    // A file copied in a file manager arrives as its URL.
    const QString file = m_folder.filePath(QStringLiteral("copied.png"));
    QVERIFY(own(QStringLiteral("halvex://user-8:k@copied.example:9443")).save(file));
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(file)});
    QGuiApplication::clipboard()->setMimeData(data);
    QVERIFY(m_ui->stackSettled());
    QVERIFY(m_ui->popupVisible(QStringLiteral("connectSnackbar")));
    openScanner();
    // The first import's message goes with the scanner's opening, rather
    // than floating over its buttons for seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!m_ui->popupVisible(QStringLiteral("connectSnackbar")), 1000);
    QVERIFY(m_ui->click(QStringLiteral("qrPasteImage")));
    QTRY_VERIFY(!m_ui->item(QStringLiteral("qrScannerScreen")));
    QTRY_COMPARE(saved(QStringLiteral("copied.example:9443")).size(), 1);
    QCOMPARE(saved(QStringLiteral("copied.example:9443")).first().userId, QStringLiteral("user-8"));
}

void TestQrScanner::emptyClipboardSaysSo()
{
    QGuiApplication::clipboard()->setText(QStringLiteral("just some words"));
    openScanner();
    QVERIFY(m_ui->click(QStringLiteral("qrPasteImage")));
    QCOMPARE(lastSnackbar(), QStringLiteral("The clipboard holds no image"));
    QVERIFY(m_ui->shown(QStringLiteral("qrScannerScreen")));
}

// Another window shows the code, as a web page would.
void TestQrScanner::codeOnTheScreenIsRead()
{
    PictureWindow page(own(QStringLiteral("halvex://screen-user:k@screen.example"), 4));
    page.setGeometry(40, 40, 300, 300);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.raise();
    openScanner();
    QVERIFY(m_ui->click(QStringLiteral("qrScanScreen")));
    QTRY_VERIFY_WITH_TIMEOUT(!m_ui->item(QStringLiteral("qrScannerScreen")), 10000);
    QTRY_COMPARE(saved(QStringLiteral("screen.example:443")).size(), 1);
}

// Last: it signs out. A sign-in link needs a session to approve with.
void TestQrScanner::signInLinkWhileSignedOutAsksToSignInFirst()
{
    AwaitTask::run(m_ui->account().logout());
    QTRY_COMPARE(m_ui->rig->gatePage(), QStringLiteral("login"));
    ScannedLinkImporter importer;
    importer.setTunnel(&m_ui->rig->app->tunnel());
    importer.setAccount(&m_ui->account());
    QSignalSpy imported(&importer, &ScannedLinkImporter::imported);
    QSignalSpy approval(&importer, &ScannedLinkImporter::approvalRequested);
    importer.importText(QrLoginLink::forNonce(QStringLiteral("abc")));
    QTRY_COMPARE(imported.size(), 1);
    QCOMPARE(imported.first().first().value<ScannedLinkImporter::Outcome>(), ScannedLinkImporter::Outcome::NeedSignIn);
    QCOMPARE(approval.size(), 0);
    QCOMPARE(m_server.requestCount(ApprovePath), 0);
}

QTEST_MAIN(TestQrScanner)
#include "tst_qr_scanner.moc"
