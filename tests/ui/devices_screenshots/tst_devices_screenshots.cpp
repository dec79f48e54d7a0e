// SPDX-License-Identifier: MIT
// Takes the pictures of the devices, sessions and usage screens: the demo
// account's data, then an account with nothing yet, in every variant, and
// the usage screen once more right to left in Farsi.
#include "services/host/UserAgent.h"
#include "services/locale/LocaleProvider.h"
#include "theme/ThemeProvider.h"

#include "support/AccountUiDriver.h"
#include "support/InstantTheme.h"
#include "support/ProductScreens.h"
#include "support/WindowPictures.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QtTest>

namespace {

using WindowPictures::Variant;
const QList<Variant> &kVariants = WindowPictures::standardVariants();

using Screen = ProductScreens::ListScreen;
const QList<Screen> &kScreens = ProductScreens::accountListScreens();

} // namespace

class TestDevicesScreenshots : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void withData();
    void empty();

private:
    void shootScreens(const QString &state, bool filled);
    void open(const Screen &screen);
    void close();
    void shoot(const QString &name, const Variant &variant);

    DevServer m_server;
    std::unique_ptr<AccountUiDriver> m_ui;
    QStringList m_saved;
};

void TestDevicesScreenshots::initTestCase()
{
    UserAgent::init(QStringLiteral("0.1.14+test"), QStringLiteral("linux"));
    QVERIFY(QDir().mkpath(WindowPictures::folder()));
    if (!m_server.start())
        QFAIL(qPrintable(m_server.error()));
    m_ui = std::make_unique<AccountUiDriver>(m_server, QStringLiteral("halvex_absent_in_ui_test"));
    QVERIFY(m_ui->start());
    QVERIFY(makeThemeChangesInstant(m_ui->rig->app->engine()));
    QVERIFY(m_ui->signInWithEmail(AccountUiDriver::DemoEmail, AccountUiDriver::DemoPassword));
}

void TestDevicesScreenshots::cleanupTestCase()
{
    m_ui.reset();
    qInfo().noquote() << "saved:" << m_saved.join(QStringLiteral(", "));
}

void TestDevicesScreenshots::open(const Screen &screen)
{
    QVariantMap properties;
    if (screen.file == QLatin1String("SessionsScreen"))
        properties.insert(QStringLiteral("navigator"), QVariant::fromValue(m_ui->item(QStringLiteral("mainScreen"))));
    QVERIFY(m_ui->openScreen(screen.file, properties));
}

void TestDevicesScreenshots::close()
{
    QVERIFY(m_ui->closeScreens());
}

void TestDevicesScreenshots::shoot(const QString &name, const Variant &variant)
{
    m_ui->rig->app->theme().setMode(variant.mode);
    m_ui->rig->window()->resize(variant.size);
    QTRY_COMPARE(m_ui->rig->window()->size(), variant.size);
    QVERIFY(m_ui->stackSettled());
    const QString file = WindowPictures::save(m_ui->rig->window(), name, variant, 0, 1.0);
    if (!file.isEmpty())
        m_saved.append(file);
}

void TestDevicesScreenshots::shootScreens(const QString &state, bool filled)
{
    for (const Screen &screen : kScreens) {
        open(screen);
        QTRY_VERIFY_WITH_TIMEOUT(m_ui->shown(filled ? screen.ready : screen.empty), 10000);
        for (const Variant &variant : kVariants) {
            shoot(screen.name + QLatin1Char('-') + state, variant);
            if (QTest::currentTestFailed())
                return;
        }
        if (screen.name == QLatin1String("usage")) {
            m_ui->rig->app->locale().setLocale(QStringLiteral("fa"));
            shoot(screen.name + QLatin1Char('-') + state,
                  {QStringLiteral("farsi-rtl"), ThemeProvider::Mode::Light, QSize(1000, 640)});
            m_ui->rig->app->locale().setLocale(QStringLiteral("en"));
        }
        close();
    }
}

// The demo account: devices (one without a name), sessions of several
// platforms (one never used since sign-in), usage with servers.
void TestDevicesScreenshots::withData()
{
    shootScreens(QStringLiteral("data"), true);
}

// The same account with its devices, other sessions and traffic gone. Its
// own session stays, so the sessions list shows it alone; the picture of
// an empty list comes from a failed load, which looks the same.
void TestDevicesScreenshots::empty()
{
    const QString account = AccountUiDriver::DemoEmail;
    m_server.call("POST", QStringLiteral("/__control/accounts/devices"),
                  {{"account", account}, {"devices", QJsonArray()}});
    m_server.call("POST", QStringLiteral("/__control/accounts/usage"),
                  {{"account", account},
                   {"usage", QJsonObject{{"total_bytes", 0}, {"quota_remaining", 10LL * 1024 * 1024 * 1024}}},
                   {"rows", QJsonArray()}});
    m_server.forceStatus(QStringLiteral("/api/v1/me/sessions"), 500, -1, {}, QStringLiteral("GET"));
    shootScreens(QStringLiteral("empty"), false);
    m_server.clearFaults();
}

QTEST_MAIN(TestDevicesScreenshots)
#include "tst_devices_screenshots.moc"
