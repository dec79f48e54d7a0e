// SPDX-License-Identifier: MIT
// Takes the pictures of the main screen's other sections (routes, account,
// settings) and of the screens they open, signed in to the emulator's demo
// account on the fake core, in every variant; the sections once more right
// to left in Farsi.
#include "services/host/UserAgent.h"
#include "services/locale/LocaleProvider.h"
#include "theme/ThemeProvider.h"

#include "support/AccountUiDriver.h"
#include "support/FakeCore.h"
#include "support/InstantTheme.h"
#include "support/ProductScreens.h"
#include "support/WindowPictures.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

using WindowPictures::Variant;
const QList<Variant> &kVariants = WindowPictures::standardVariants();
const Variant kFarsi{QStringLiteral("farsi-rtl"), ThemeProvider::Mode::Light, QSize(1000, 640)};

using ProductScreens::Screen;
// The sections after the connect one, whose pictures the connect test takes.
const QList<ProductScreens::Section> kSections = ProductScreens::sections().mid(1);

// What the core writes to its log over a short session, for the log screen.
const char *kCoreLog =
    "2027-01-03T09:22:37.771Z start (desktop VPN): server=nl-ams-3.edge.halvex.net:443 transport=tls "
    "listen=127.0.0.1:10800 dns_upstream=1.1.1.1:53 kill_switch=off\n"
    "2027-01-03T09:22:37.783Z kill switch off\n"
    "2027-01-03T09:41:02.114Z connection lost: read tcp: connection reset by peer\n"
    "2027-01-03T09:41:03.620Z reconnected after 1 attempt\n"
    "2027-01-03T10:05:48.002Z stop: up=734003 down=48234496 connections=41\n";

const QList<Screen> &kScreens = ProductScreens::sectionScreens();

} // namespace

class TestSectionScreenshots : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sections();
    void screens();

private:
    void shootAll(const QString &name);
    bool anyShown(const QStringList &names) const;
    void shoot(const QString &name, const Variant &variant);
    void writeCoreLog();

    // The fake core is loaded before the client opens it by name.
    FakeCore m_core;
    DevServer m_server;
    std::unique_ptr<AccountUiDriver> m_ui;
    QStringList m_saved;
};

void TestSectionScreenshots::initTestCase()
{
    QVERIFY(m_core.loaded());
    UserAgent::init(QStringLiteral("0.1.14+test"), QStringLiteral("linux"));
    QVERIFY(QDir().mkpath(WindowPictures::folder()));
    if (!m_server.start())
        QFAIL(qPrintable(m_server.error()));
    m_ui = std::make_unique<AccountUiDriver>(m_server, QStringLiteral("halvex_fakecore"));
    QVERIFY(m_ui->start());
    QVERIFY(makeThemeChangesInstant(m_ui->rig->app->engine()));
    QVERIFY(m_ui->signInWithEmail(AccountUiDriver::DemoEmail, AccountUiDriver::DemoPassword));
}

void TestSectionScreenshots::cleanupTestCase()
{
    m_core.reset();
    m_ui.reset();
    qInfo().noquote() << "saved:" << m_saved.join(QStringLiteral(", "));
}

bool TestSectionScreenshots::anyShown(const QStringList &names) const
{
    return std::any_of(names.begin(), names.end(), [this](const QString &name) { return m_ui->shown(name); });
}

void TestSectionScreenshots::writeCoreLog()
{
    const QString path = m_ui->rig->host.coreLogPath();
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile log(path);
    QVERIFY(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(log.write(kCoreLog) == qint64(qstrlen(kCoreLog)));
}

void TestSectionScreenshots::shoot(const QString &name, const Variant &variant)
{
    m_ui->rig->app->locale().setLocale(variant.name == kFarsi.name ? QStringLiteral("fa") : QStringLiteral("en"));
    m_ui->rig->app->theme().setMode(variant.mode);
    m_ui->rig->window()->resize(variant.size);
    QTRY_COMPARE(m_ui->rig->window()->size(), variant.size);
    QVERIFY(m_ui->stackSettled());
    // 300 ms more: a change of layout slides the narrow pages to the section.
    const QString file = WindowPictures::save(m_ui->rig->window(), name, variant, 300);
    if (!file.isEmpty())
        m_saved.append(file);
}

void TestSectionScreenshots::shootAll(const QString &name)
{
    for (const Variant &variant : kVariants) {
        shoot(name, variant);
        if (QTest::currentTestFailed())
            return;
    }
}

// Each section as the navigation opens it, in both layouts, and right to
// left in Farsi.
void TestSectionScreenshots::sections()
{
    QObject *main = m_ui->item(QStringLiteral("mainScreen"));
    QVERIFY(main);
    for (const ProductScreens::Section &section : kSections) {
        for (const Variant &variant : kVariants + QList<Variant>{kFarsi}) {
            m_ui->rig->window()->resize(variant.size);
            QTRY_COMPARE(m_ui->rig->window()->size(), variant.size);
            QVERIFY(QMetaObject::invokeMethod(main, "select", Q_ARG(QVariant, section.index)));
            QTRY_VERIFY_WITH_TIMEOUT(m_ui->shown(section.ready), 10000);
            shoot(section.name, variant);
            if (QTest::currentTestFailed())
                return;
        }
    }
    m_ui->rig->app->locale().setLocale(QStringLiteral("en"));
    QVERIFY(QMetaObject::invokeMethod(main, "select", Q_ARG(QVariant, 0)));
}

// The screens the sections open, each over the connect section; the
// tickets list goes on to the demo account's first thread.
void TestSectionScreenshots::screens()
{
    QObject *main = m_ui->item(QStringLiteral("mainScreen"));
    writeCoreLog();
    for (const Screen &screen : kScreens) {
        QVariantMap properties;
        if (screen.wantsNavigator)
            properties.insert(QStringLiteral("navigator"), QVariant::fromValue(main));
        QVERIFY(m_ui->openScreen(screen.file, properties));
        QTRY_VERIFY2_WITH_TIMEOUT(anyShown(screen.ready), qPrintable(screen.name), 10000);
        shootAll(screen.name);
        if (QTest::currentTestFailed())
            return;
        if (screen.file == QLatin1String("SupportTicketsScreen") && m_ui->shown(QStringLiteral("ticketRow0"))) {
            QVERIFY(m_ui->click(QStringLiteral("ticketRow0")));
            QTRY_VERIFY_WITH_TIMEOUT(
                m_ui->shown(QStringLiteral("threadReply")) || m_ui->shown(QStringLiteral("threadClosedNotice")), 10000);
            shootAll(QStringLiteral("support-thread"));
        }
        QVERIFY(m_ui->closeScreens());
    }
}

QTEST_MAIN(TestSectionScreenshots)
#include "tst_section_screenshots.moc"
