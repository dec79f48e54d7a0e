// SPDX-License-Identifier: MIT
// Takes the pictures of the connect screen and the setup wizard. The tunnel
// goes through its states on the fake core, as the power button drives it.
#include "services/account/AccountProvider.h"
#include "services/lock/LockProvider.h"
#include "services/tunnel/TunnelConfig.h"
#include "services/tunnel/TunnelProvider.h"
#include "services/locale/LocaleProvider.h"
#include "theme/ThemeProvider.h"

#include "support/FakeCore.h"
#include "support/InstantTheme.h"
#include "support/UiAppRig.h"
#include "support/WindowPictures.h"

#include <QDir>
#include <QImage>
#include <QtTest>

namespace {

// Drives a real client window through its screens and saves a picture of each in several sizes and
// themes. One rig, started in initTestCase() with a seeded session and a selected server, serves
// the tests up to the lock error page, which starts a client of its own. The tunnel's states come
// from canned results and held calls in the fake core, set before the power button is clicked.
// Each picture follows the same path: apply the variant, wait for the window and its content to
// settle, save, and note the file name.
const char *kConnectedSample =
    R"({"bytes_up":734003,"bytes_down":48234496,"connected":true,"conn_state":"connected","active_streams":3})";

using WindowPictures::Variant;
// setupWizard() picks entries 0 and 3 by index, so the list needs at least four entries and their
// order matters.
const QList<Variant> &kVariants = WindowPictures::standardVariants();

} // namespace

class TestConnectScreenshots : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void connectScreenInEveryState();
    void setupWizard();
    void qrScreens();
    void lockLoadError();
    void keyringBanners_data();
    void keyringBanners();

private:
    void shoot(const QString &state, const Variant &variant);
    void shootAll(const QString &state);
    void shootEveryVariant(UiAppRig &rig, const QString &state, const QString &shown);
    QString statusLine() const;

    // The fake core is loaded before the client opens it by name.
    FakeCore m_core;
    std::unique_ptr<UiAppRig> m_rig;
    // Names of the pictures saved so far, printed once in cleanupTestCase().
    QStringList m_saved;
};

void TestConnectScreenshots::initTestCase()
{
    QVERIFY(m_core.loaded());
    QVERIFY(QDir().mkpath(WindowPictures::folder()));
    // Asks for the core by the name of the fake one, so the client's calls reach m_core.
    m_rig = std::make_unique<UiAppRig>(QStringLiteral("halvex_fakecore"));
    m_rig->prefs.setString(AccountProvider::ServerUrlKey, QStringLiteral("http://127.0.0.1:9/api"));
    m_rig->seedSession();
    QVERIFY(m_rig->start());
    // Needs the engine, so it comes after start(). With instant changes, a picture taken soon
    // after setMode() does not catch colours halfway between two themes.
    QVERIFY(makeThemeChangesInstant(m_rig->app->engine()));
    QTRY_COMPARE(m_rig->gatePage(), QStringLiteral("main"));
    QVERIFY(QTest::qWaitForWindowExposed(m_rig->window()));

    TunnelConfig config;
    config.server = QStringLiteral("nl-ams-3.edge.halvex.net:443");
    m_rig->app->tunnel().addConfig(config);
    // Selects the entry just added by taking the last index: with three configs that is 2.
    m_rig->app->tunnel().selectConfig(m_rig->app->tunnel().configs().size() - 1);
    // The canned latency must be in place before the ping below asks for it. The ping is awaited,
    // so it has finished before the first picture.
    m_core.setResult("HalvexTestConnection", R"({"latency_ms":48})");
    AwaitTask::run(m_rig->app->tunnel().pingAllServers());
}

void TestConnectScreenshots::cleanupTestCase()
{
    // Lets go of any core call a failed test left held.
    m_core.reset();
    // The rig is null if initTestCase() failed before creating it. Otherwise the tunnel is taken
    // down while the client still exists.
    if (m_rig)
        AwaitTask::run(m_rig->app->tunnel().disconnectTunnel());
    m_rig.reset();
    qInfo().noquote() << "saved:" << m_saved.join(QStringLiteral(", "));
}

QString TestConnectScreenshots::statusLine() const
{
    QQuickItem *line = m_rig->item(QStringLiteral("statusLine"));
    // Empty while the item is missing, so the waiting comparisons simply try again.
    return line ? line->property("text").toString() : QString();
}

void TestConnectScreenshots::shoot(const QString &state, const Variant &variant)
{
    m_rig->app->theme().setMode(variant.mode);
    m_rig->window()->resize(variant.size);
    // A resize may take effect later, so the size is awaited before the picture is taken.
    QTRY_COMPARE(m_rig->window()->size(), variant.size);
    // 250 ms more: the power button's ring colour follows the state over 200 ms.
    const QString file = WindowPictures::save(m_rig->window(), state, variant, 250);
    // An empty name means that no picture was saved, so nothing is listed.
    if (!file.isEmpty())
        m_saved.append(file);
}

void TestConnectScreenshots::shootAll(const QString &state)
{
    for (const Variant &variant : kVariants) {
        shoot(state, variant);
        // A failed check inside shoot() returns from shoot() only. Without this test the loop
        // would go on through the remaining variants.
        if (QTest::currentTestFailed())
            return;
    }
}

void TestConnectScreenshots::connectScreenInEveryState()
{
    TunnelProvider &tunnel = m_rig->app->tunnel();
    QCOMPARE(tunnel.state(), TunnelState::Disconnected);
    QTRY_COMPARE(statusLine(), QStringLiteral("Not connected"));
    shootAll(QStringLiteral("disconnected"));

    // A held start keeps the tunnel connecting while the pictures are taken.
    m_core.hold("HalvexStartDesktopVPN");
    // Both ways of starting are held, so the state stays put whichever of them the client calls.
    m_core.hold("HalvexStartTunnel");
    // Set before the click, so the sample is ready as soon as the client asks for statistics.
    m_core.setResult("HalvexGetStats", kConnectedSample);
    QVERIFY(m_rig->click(QStringLiteral("powerButton")));
    QTRY_COMPARE(tunnel.state(), TunnelState::Connecting);
    QTRY_COMPARE(statusLine(), QStringLiteral("Connecting..."));
    shootAll(QStringLiteral("connecting"));
    // Checked again after the pictures, to show that the tunnel did not leave this state while
    // they were taken.
    QCOMPARE(tunnel.state(), TunnelState::Connecting);

    m_core.release("HalvexStartDesktopVPN");
    m_core.release("HalvexStartTunnel");
    QTRY_COMPARE(tunnel.state(), TunnelState::Connected);
    // Connected can be reported before the first statistics arrive, so the picture waits for both.
    QTRY_VERIFY(tunnel.hasStats());
    QTest::qWait(2100); // a running uptime
    QCOMPARE(statusLine(), QStringLiteral("Connected"));
    shootAll(QStringLiteral("connected"));

    // The click below should start the tunnel, so it has to be fully disconnected first.
    AwaitTask::run(tunnel.disconnectTunnel());
    QCOMPARE(tunnel.state(), TunnelState::Disconnected);
    // An error text in place of the normal result makes the start fail. It is set for both start
    // calls, for the same reason as the holds above.
    m_core.setResult("HalvexStartDesktopVPN", "handshake failed");
    m_core.setResult("HalvexStartTunnel", "handshake failed");
    QVERIFY(m_rig->click(QStringLiteral("powerButton")));
    QTRY_COMPARE(tunnel.state(), TunnelState::Error);
    QTRY_COMPARE(statusLine(), QStringLiteral("Error"));
    shootAll(QStringLiteral("error"));
}

// A question page and the summary page, wide in light and narrow in dark,
// each size with a run of its own.
void TestConnectScreenshots::setupWizard()
{
    for (const Variant &variant : {kVariants.at(0), kVariants.at(3)}) {
        m_rig->app->theme().setMode(variant.mode);
        m_rig->window()->resize(variant.size);
        QTRY_COMPARE(m_rig->window()->size(), variant.size);
        QTest::qWait(300); // the main screen rebuilds its sections for the new layout
        QTRY_VERIFY(m_rig->item(QStringLiteral("setupAssistantButton")));
        QVERIFY(m_rig->click(QStringLiteral("setupAssistantButton")));
        QTRY_VERIFY(m_rig->item(QStringLiteral("wizardChoice-1")));
        QTest::qWait(300); // the wizard fades in
        QVERIFY(m_rig->click(QStringLiteral("wizardChoice-1")));
        QTRY_VERIFY(m_rig->item(QStringLiteral("wizardChoice-1"))
                    && m_rig->item(QStringLiteral("wizardChoice-1"))->property("chosen").toBool());
        shoot(QStringLiteral("wizard-question"), variant);

        for (int page = 0; page < 5; ++page) {
            if (page > 0) {
                QTRY_VERIFY(m_rig->item(QStringLiteral("wizardChoice-0")));
                QVERIFY(m_rig->click(QStringLiteral("wizardChoice-0")));
            }
            QTRY_VERIFY(m_rig->item(QStringLiteral("wizardNext"))
                        && m_rig->item(QStringLiteral("wizardNext"))->isEnabled());
            QVERIFY(m_rig->click(QStringLiteral("wizardNext")));
            QTest::qWait(250); // the page slides in
        }
        QTRY_VERIFY(m_rig->item(QStringLiteral("wizardFinish")));
        shoot(QStringLiteral("wizard-done"), variant);
        // Leaves without applying anything.
        QVERIFY(m_rig->click(QStringLiteral("wizardClose")));
        QTRY_VERIFY(!m_rig->item(QStringLiteral("wizardFinish")));
    }
}

// The scanner as a machine without a camera shows it, with its desktop
// sources, and the sign-in approval screen; each in every variant, and
// once more right to left in Farsi.
void TestConnectScreenshots::qrScreens()
{
    QObject *main = m_rig->item(QStringLiteral("mainScreen"));
    QVERIFY(main);
    const auto open = [&](const QString &screen, const QVariantMap &properties) {
        QVariant item;
        QVERIFY(
            QMetaObject::invokeMethod(main, "openScreen", Q_RETURN_ARG(QVariant, item),
                                      Q_ARG(QVariant, QStringLiteral("qrc:/Halvex/") + screen + QStringLiteral(".qml")),
                                      Q_ARG(QVariant, properties)));
        QTRY_VERIFY(!main->findChild<QObject *>(QStringLiteral("screenStack"))->property("busy").toBool());
    };
    const auto close = [&] {
        QVERIFY(QMetaObject::invokeMethod(main, "closeScreen"));
        QTRY_COMPARE(main->findChild<QObject *>(QStringLiteral("screenStack"))->property("depth").toInt(), 0);
    };
    const QVariantMap approval{{QStringLiteral("nonce"), QStringLiteral("Qm9vdGggY2FyZA")}};
    QList<Variant> variants = kVariants;
    variants.append({QStringLiteral("farsi-rtl"), ThemeProvider::Mode::Light, QSize(1000, 640)});
    for (const Variant &variant : std::as_const(variants)) {
        m_rig->app->locale().setLocale(variant.name == QLatin1String("farsi-rtl") ? QStringLiteral("fa")
                                                                                  : QStringLiteral("en"));
        open(QStringLiteral("QrScannerScreen"), {});
        QTRY_VERIFY(m_rig->item(QStringLiteral("qrChooseImage")));
        shoot(QStringLiteral("qr-scanner"), variant);
        close();
        open(QStringLiteral("QrApproveConfirmScreen"), approval);
        QTRY_VERIFY(m_rig->item(QStringLiteral("qrApproveConfirm")));
        shoot(QStringLiteral("qr-approve"), variant);
        close();
        if (QTest::currentTestFailed())
            return;
    }
    m_rig->app->locale().setLocale(QStringLiteral("en"));
}

// A client of its own in every variant and in Farsi, once `shown` is there.
void TestConnectScreenshots::shootEveryVariant(UiAppRig &rig, const QString &state, const QString &shown)
{
    QList<Variant> variants = kVariants;
    variants.append({QStringLiteral("farsi-rtl"), ThemeProvider::Mode::Light, QSize(1000, 640)});
    for (const Variant &variant : std::as_const(variants)) {
        rig.app->locale().setLocale(variant.name == QLatin1String("farsi-rtl") ? QStringLiteral("fa")
                                                                               : QStringLiteral("en"));
        rig.app->theme().setMode(variant.mode);
        rig.window()->resize(variant.size);
        QTRY_COMPARE(rig.window()->size(), variant.size);
        QTRY_VERIFY(rig.item(shown));
        const QString file = WindowPictures::save(rig.window(), state, variant, 100);
        if (file.isEmpty())
            return;
        m_saved.append(file);
    }
}

// The page shown instead of everything signed-in when the keyring will not
// give the lock's state: a client of its own, started with that keyring.
void TestConnectScreenshots::lockLoadError()
{
    UiAppRig rig(QStringLiteral("halvex_fakecore"));
    rig.prefs.setString(AccountProvider::ServerUrlKey, QStringLiteral("http://127.0.0.1:9/api"));
    rig.seedSession();
    rig.secure.failReadsOf(LockProvider::PinHashKey, SecureStoreResult::Status::AccessDenied);
    QVERIFY(rig.start());
    QVERIFY(makeThemeChangesInstant(rig.app->engine()));
    QTRY_COMPARE(rig.gatePage(), QStringLiteral("lockError"));
    QVERIFY(QTest::qWaitForWindowExposed(rig.window()));
    shootEveryVariant(rig, QStringLiteral("lock-load-error"), QStringLiteral("lockLoadRetry"));
}

void TestConnectScreenshots::keyringBanners_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("state");
    QTest::addRow("missing") << int(SecureStoreResult::Status::NoBackend) << "keyring-missing";
    QTest::addRow("locked") << int(SecureStoreResult::Status::AccessDenied) << "keyring-locked";
}

// The banner over the sign-in page when the system keyring cannot keep the
// sign-in: none on the machine, or locked (with Retry and a way on).
void TestConnectScreenshots::keyringBanners()
{
    QFETCH(int, failure);
    QFETCH(QString, state);
    UiAppRig rig(QStringLiteral("halvex_fakecore"));
    rig.prefs.setString(AccountProvider::ServerUrlKey, QStringLiteral("http://127.0.0.1:9/api"));
    rig.secure.failWith(SecureStoreResult::Status(failure));
    rig.secureStoreWait = std::chrono::milliseconds(200);
    QVERIFY(rig.start());
    QVERIFY(makeThemeChangesInstant(rig.app->engine()));
    QTRY_COMPARE(rig.gatePage(), QStringLiteral("login"));
    QVERIFY(QTest::qWaitForWindowExposed(rig.window()));
    QTRY_VERIFY(rig.item(QStringLiteral("keyringText")));
    QTRY_VERIFY(rig.item(QStringLiteral("keyringText"))->isVisible());
    shootEveryVariant(rig, state, QStringLiteral("keyringText"));
}

QTEST_MAIN(TestConnectScreenshots)
#include "tst_connect_screenshots.moc"
