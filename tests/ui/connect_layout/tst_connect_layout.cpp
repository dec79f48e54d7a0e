// SPDX-License-Identifier: MIT
// The connect screen as the demo account meets it, with every banner it can
// show at once (kill switch, announcement, trial or subscription, update),
// disconnected, connected and failed, in each language and at the window
// sizes a user has: nothing it shows lies over anything else, nothing is
// cut, and all of it is there. The account server emulator gives the
// account and its banners; the scriptable core gives the tunnel's states.
#include "services/announcements/AnnouncementProvider.h"
#include "services/host/UserAgent.h"
#include "services/locale/LocaleProvider.h"
#include "services/tunnel/TunnelProvider.h"
#include "services/update/UpdateProvider.h"

#include "support/AccountUiDriver.h"
#include "support/FakeCore.h"
#include "support/InstantTheme.h"
#include "support/WindowPictures.h"

#include <QDir>
#include <QJsonArray>
#include <QtTest>

#include <functional>

namespace {

const char *kConnectedSample =
    R"({"bytes_up":734003,"bytes_down":48234496,"connected":true,"conn_state":"connected","active_streams":3})";
// What a core says when the exit server never answers.
const char *kFailure = "TLS handshake with the exit server timed out after 15 seconds";

// An announcement longer than the demo's, with an action, in every language.
QJsonObject longAnnouncement()
{
    const auto text = [](const QString &title, const QString &body, const QString &cta) {
        return QJsonObject{{"title", title}, {"body", body}, {"cta_label", cta}};
    };
    return {
        {"id", "layout-long"},
        {"style", "info"},
        {"cta_url", "/app/referral"},
        {"dismissible", true},
        {"texts",
         QJsonObject{
             {"en", text("Scheduled maintenance of the Frankfurt and Amsterdam exit servers this weekend",
                         "Connections through these servers restart between 02:00 and 03:00 UTC on Sunday; "
                         "other locations are not affected.",
                         "Read the details")},
             {"ru", text("Плановые работы на серверах выхода во Франкфурте и Амстердаме в эти выходные",
                         "Подключения через эти серверы перезапустятся в воскресенье с 02:00 до 03:00 UTC; "
                         "другие локации работают как обычно.",
                         "Подробнее о работах")},
             {"zh", text("本周末法兰克福和阿姆斯特丹出口服务器计划维护",
                         "通过这些服务器的连接将于周日 UTC 02:00 至 03:00 重新启动；其他位置不受影响。", "查看详情")},
             {"fa",
              text(
                  "نگهداری برنامه‌ریزی‌شده سرورهای خروجی فرانکفورت و آمستردام در این آخر هفته",
                  "اتصال‌ها از طریق این سرورها یکشنبه بین ساعت ۰۲:۰۰ تا ۰۳:۰۰ UTC دوباره برقرار می‌شوند؛ "
                  "مکان‌های دیگر تحت تأثیر نیستند.",
                  "جزئیات بیشتر")},
             {"kk", text("Осы демалыста Франкфурт пен Амстердамдағы шығу серверлерінде жоспарлы жұмыстар",
                         "Бұл серверлер арқылы қосылымдар жексенбі күні UTC 02:00 мен 03:00 аралығында қайта "
                         "іске қосылады; басқа локацияларға әсер етпейді.",
                         "Толығырақ оқу")},
         }}};
}

struct Shown {
    QQuickItem *item;
    // Where it is drawn in the window, without and with its ancestors' clips.
    QRectF whole;
    QRectF seen;
    QString name;
};

// "trialBanner/Label 'Pay'": the item, under its nearest named ancestor.
QString describe(QQuickItem *item)
{
    QString own = item->objectName();
    if (own.isEmpty()) {
        own = QString::fromLatin1(item->metaObject()->className()).section(QLatin1Char('_'), 0, 0);
        const QString text = item->property("text").toString();
        if (!text.isEmpty())
            own += QStringLiteral(" '") + text.left(30) + QStringLiteral("'");
    }
    for (QQuickItem *at = item->parentItem(); at; at = at->parentItem()) {
        if (!at->objectName().isEmpty())
            return at->objectName() + QLatin1Char('/') + own;
    }
    return own;
}

// What a person reads or presses: texts, icons and pictures, controls.
bool isContent(QQuickItem *item)
{
    if (item->inherits("QQuickText"))
        return !item->property("text").toString().isEmpty();
    return item->inherits("QQuickImage") || item->inherits("QQuickPaintedItem")
           || item->inherits("QQuickAbstractButton");
}

// The item's own rectangle, grown by the text it draws beyond it.
QRectF drawnRect(QQuickItem *item)
{
    QRectF rect(0, 0, item->width(), item->height());
    if (!item->inherits("QQuickText"))
        return rect;
    const qreal extraWidth = item->property("contentWidth").toReal() - rect.width();
    if (extraWidth > 0) {
        const int align = item->property("effectiveHorizontalAlignment").toInt();
        rect.setWidth(rect.width() + extraWidth);
        rect.translate(align & Qt::AlignHCenter ? -extraWidth / 2 : align & Qt::AlignRight ? -extraWidth : 0, 0);
    }
    const qreal extraHeight = item->property("contentHeight").toReal() - rect.height();
    if (extraHeight > 0) {
        const int align = item->property("verticalAlignment").toInt();
        rect.setHeight(rect.height() + extraHeight);
        rect.translate(0, align & Qt::AlignVCenter ? -extraHeight / 2 : align & Qt::AlignBottom ? -extraHeight : 0);
    }
    return rect;
}

bool shownToTheEye(QQuickItem *item)
{
    for (QQuickItem *at = item; at; at = at->parentItem()) {
        if (!at->isVisible() || at->opacity() <= 0)
            return false;
    }
    return item->width() > 0 && item->height() > 0;
}

void collectShown(QQuickItem *root, QList<Shown> &found)
{
    if (!root->isVisible() || root->opacity() <= 0)
        return;
    if (isContent(root) && shownToTheEye(root)) {
        const QRectF whole = root->mapRectToScene(drawnRect(root));
        QRectF seen = whole & QRectF(QPointF(0, 0), root->window()->size());
        for (QQuickItem *at = root->parentItem(); at; at = at->parentItem()) {
            if (at->clip())
                seen &= at->mapRectToScene(QRectF(0, 0, at->width(), at->height()));
        }
        found.append({root, whole, seen, describe(root)});
    }
    const auto children = root->childItems();
    for (QQuickItem *child : children)
        collectShown(child, found);
}

QString rectText(const QRectF &r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Everything wrong with how the items below root are laid out: two that
// overlap by more than a pixel each way (one inside the other is a control
// and its parts), one cut at the side by a clip or the window, a text cut
// short.
QStringList layoutFaults(QQuickItem *root)
{
    QList<Shown> shown;
    collectShown(root, shown);
    QStringList faults;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const Shown &a = shown.at(i);
        if (a.seen.isEmpty())
            continue;
        if (a.seen.width() < a.whole.width() - 1)
            faults << a.name + QStringLiteral(" is cut at the side: ") + rectText(a.whole) + QStringLiteral(" shows ")
                          + rectText(a.seen);
        if (a.item->inherits("QQuickText") && a.item->property("truncated").toBool())
            faults << a.name + QStringLiteral(" is cut short");
        for (qsizetype j = i + 1; j < shown.size(); ++j) {
            const Shown &b = shown.at(j);
            if (b.seen.isEmpty() || a.item->isAncestorOf(b.item) || b.item->isAncestorOf(a.item))
                continue;
            const QRectF both = a.seen & b.seen;
            if (both.width() > 1 && both.height() > 1)
                faults << a.name + QStringLiteral(" ") + rectText(a.seen) + QStringLiteral(" overlaps ") + b.name
                              + QStringLiteral(" ") + rectText(b.seen);
        }
    }
    return faults;
}

} // namespace

class TestConnectLayout : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void nothingOverlapsInAnyState_data();
    void nothingOverlapsInAnyState();
    void sizesAndTitleFollowTheLayout_data();
    void sizesAndTitleFollowTheLayout();
    void failureReasonOnTheConnectScreen();
    void pictures();

private:
    void setPlan(const QString &plan);
    void setLongAnnouncement(bool wanted);
    void show(const QString &language, const QSize &size);
    void toState(TunnelState state);
    void checkState(const QString &label, const QStringList &expected);
    void dialogPictures(const QList<WindowPictures::Variant> &variants);
    bool closePopup(const QString &name);
    QObject *shownPopup(const QString &name) const;
    QString savePopupPicture(const QString &popupName, const QString &name, const WindowPictures::Variant &variant);
    QQuickItem *connectScreen() const { return m_ui->item(QStringLiteral("connectScreen")); }

    FakeCore m_core;
    DevServer m_server;
    std::unique_ptr<AccountUiDriver> m_ui;
    QString m_plan = QStringLiteral("trial");
    bool m_longAnnouncement = false;
};

void TestConnectLayout::initTestCase()
{
    QVERIFY(m_core.loaded());
    UserAgent::init(QStringLiteral("0.1.14+test"), QStringLiteral("linux"));
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    m_ui = std::make_unique<AccountUiDriver>(m_server, QStringLiteral("halvex_fakecore"));
    QVERIFY(m_ui->start());
    QVERIFY(makeThemeChangesInstant(m_ui->rig->app->engine()));
    QVERIFY(m_ui->signInWithEmail(AccountUiDriver::DemoEmail, AccountUiDriver::DemoPassword));
    TunnelProvider &tunnel = m_ui->rig->app->tunnel();
    // The account's own exit servers come with its configuration.
    QTRY_VERIFY(!tunnel.configs().isEmpty());
    if (tunnel.activeIndex() < 0)
        tunnel.selectConfig(0);
    m_core.setResult("HalvexTestConnection", R"({"latency_ms":48})");
    AwaitTask::run(tunnel.pingAllServers());

    // The banners that are not the demo's own: a newer version, and the
    // kill switch holding traffic while the tunnel is down.
    m_server.call("POST", QStringLiteral("/__control/updates/linux"), QJsonObject{{"version", "9.9.9"}});
    AwaitTask::run(m_ui->rig->app->update().checkNow());
    QVERIFY(m_ui->rig->app->update().bannerInfo().has_value());
    tunnel.setKillSwitchFromUi(true);
    QTRY_VERIFY(tunnel.killSwitch());
}

void TestConnectLayout::cleanupTestCase()
{
    m_core.reset();
    if (m_ui)
        AwaitTask::run(m_ui->rig->app->tunnel().disconnectTunnel());
    m_ui.reset();
}

// The window as it was when a check failed, beside the test's output.
void TestConnectLayout::cleanup()
{
    if (!QTest::currentTestFailed() || !m_ui)
        return;
    QString tag = QString::fromLatin1(QTest::currentDataTag());
    tag.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    const QString file = QDir::current().filePath(QStringLiteral("failed-")
                                                  + QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('-')
                                                  + tag + QStringLiteral(".png"));
    m_ui->rig->window()->grabWindow().save(file);
    qInfo().noquote() << "the window at the failure:" << file;
}

// "trial": the demo's trial with days left; "subscription": a paid plan
// that ends in three days, which has a banner of its own.
void TestConnectLayout::setPlan(const QString &plan)
{
    if (plan == m_plan)
        return;
    const QJsonObject billing =
        plan == QLatin1String("trial")
            ? QJsonObject{{"account", AccountUiDriver::DemoEmail}, {"trial_days", 4}, {"subscriptions", QJsonArray()}}
            : QJsonObject{{"account", AccountUiDriver::DemoEmail},
                          {"trial_days", -1},
                          {"subscriptions", QJsonArray{QJsonObject{{"plan_code", "pro"},
                                                                   {"status", "active"},
                                                                   {"start_in_days", -27},
                                                                   {"end_in_days", 3.5},
                                                                   {"auto_renew", false},
                                                                   {"cycle_months", 1}}}}};
    m_server.call("POST", QStringLiteral("/__control/accounts/billing"), billing);
    AwaitTask::run(m_ui->account().pullMe());
    AwaitTask::run(m_ui->account().billing().refresh());
    m_plan = plan;
}

void TestConnectLayout::setLongAnnouncement(bool wanted)
{
    if (wanted == m_longAnnouncement)
        return;
    if (wanted)
        m_server.call("POST", QStringLiteral("/__control/announcements"), longAnnouncement());
    else
        m_server.call("DELETE", QStringLiteral("/__control/announcements/layout-long"));
    m_longAnnouncement = wanted;
}

// The connect screen in front, in the language and at the size, with the
// announcements of that language.
void TestConnectLayout::show(const QString &language, const QSize &size)
{
    HalvexApp &app = *m_ui->rig->app;
    app.locale().setLocale(language);
    m_ui->rig->window()->resize(size);
    QTRY_COMPARE(m_ui->rig->window()->size(), size);
    QObject *main = m_ui->item(QStringLiteral("mainScreen"));
    QVERIFY(main);
    // The layout changes once the resize is over.
    const bool wide = size.width() >= 720 && qMin(size.width(), size.height()) >= 600;
    QTRY_COMPARE(main->property("wide").toBool(), wide);
    QMetaObject::invokeMethod(main, "select", Q_ARG(QVariant, 0));
    QTRY_COMPARE(app.announcements().languageCode(), language);
    AwaitTask::run(app.announcements().refresh());
    QTRY_VERIFY(connectScreen() && connectScreen()->mapToScene(QPointF(0, 0)).x() < size.width() / 2);
    QTRY_VERIFY(m_ui->read(QStringLiteral("trafficText"), "text").isValid());
    QVERIFY(m_ui->rig->settled());
}

void TestConnectLayout::toState(TunnelState state)
{
    TunnelProvider &tunnel = m_ui->rig->app->tunnel();
    if (tunnel.state() == state)
        return;
    if (tunnel.state() != TunnelState::Disconnected)
        AwaitTask::run(tunnel.disconnectTunnel());
    QCOMPARE(tunnel.state(), TunnelState::Disconnected);
    if (state == TunnelState::Disconnected)
        return;
    const bool fails = state == TunnelState::Error;
    // Unscripted, the core's starts succeed.
    m_core.reset();
    m_core.setResult("HalvexTestConnection", R"({"latency_ms":48})");
    m_core.setResult("HalvexGetStats", kConnectedSample);
    if (fails) {
        m_core.setResult("HalvexStartDesktopVPN", kFailure);
        m_core.setResult("HalvexStartTunnel", kFailure);
    }
    tunnel.connectFromUi();
    QTRY_COMPARE(tunnel.state(), state);
    if (!fails)
        QTRY_VERIFY(tunnel.hasStats());
}

// The screen shows every one of `expected` and lays it all out cleanly.
void TestConnectLayout::checkState(const QString &label, const QStringList &expected)
{
    QVERIFY(m_ui->rig->settled());
    QQuickItem *screen = connectScreen();
    QVERIFY(screen);
    QStringList missing;
    for (const QString &name : expected) {
        QList<QQuickItem *> items;
        collectItems(screen, name, items);
        if (std::none_of(items.begin(), items.end(), shownToTheEye))
            missing << name;
    }
    QVERIFY2(missing.isEmpty(),
             qPrintable(label + QStringLiteral(": not shown: ") + missing.join(QStringLiteral(", "))));
    const QStringList faults = layoutFaults(screen);
    QVERIFY2(faults.isEmpty(), qPrintable(label + QStringLiteral(":\n  ") + faults.join(QStringLiteral("\n  "))));
}

void TestConnectLayout::nothingOverlapsInAnyState_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("plan");
    QTest::addColumn<bool>("longAnnouncement");
    // The default window, a narrow one, the smallest, a wide one too short
    // for the wide layout, the smallest wide one, a large one.
    const QList<QSize> sizes{{1000, 640}, {360, 560}, {360, 480}, {1000, 580}, {720, 600}, {1280, 860}};
    const QStringList languages{QStringLiteral("en"), QStringLiteral("ru"), QStringLiteral("zh"), QStringLiteral("fa"),
                                QStringLiteral("kk")};
    for (const QSize &size : sizes) {
        for (const QString &language : languages) {
            QTest::addRow("%dx%d %s", size.width(), size.height(), qPrintable(language))
                << size << language << QStringLiteral("trial") << false;
        }
    }
    // The subscription's banner instead of the trial's, and an announcement
    // with an action and long texts.
    for (const QSize &size : {QSize(1000, 640), QSize(360, 560)}) {
        for (const QString &language : {QStringLiteral("ru"), QStringLiteral("fa"), QStringLiteral("kk")}) {
            QTest::addRow("%dx%d %s subscription long announcement", size.width(), size.height(), qPrintable(language))
                << size << language << QStringLiteral("subscription") << true;
        }
    }
}

void TestConnectLayout::nothingOverlapsInAnyState()
{
    QFETCH(QSize, size);
    QFETCH(QString, language);
    QFETCH(QString, plan);
    QFETCH(bool, longAnnouncement);
    setPlan(plan);
    setLongAnnouncement(longAnnouncement);
    show(language, size);
    if (QTest::currentTestFailed())
        return;

    const QString planBanner = plan == QLatin1String("trial") ? QStringLiteral("trialBanner")
                                                              : QStringLiteral("subscriptionBanner");
    const QStringList always{QStringLiteral("announcementBanner"), planBanner,
                             QStringLiteral("updateBanner"),       QStringLiteral("trustCard"),
                             QStringLiteral("powerButton"),        QStringLiteral("statusLine"),
                             QStringLiteral("uptimeText"),         QStringLiteral("trafficText"),
                             QStringLiteral("inviteChip"),         QStringLiteral("locationChip"),
                             QStringLiteral("scanQrButton"),       QStringLiteral("setupAssistantButton")};

    toState(TunnelState::Disconnected);
    checkState(QStringLiteral("disconnected"), always + QStringList{QStringLiteral("killSwitchBanner")});
    if (QTest::currentTestFailed())
        return;
    toState(TunnelState::Connected);
    checkState(QStringLiteral("connected"), always);
    if (QTest::currentTestFailed())
        return;
    toState(TunnelState::Error);
    checkState(QStringLiteral("failed"),
               always + QStringList{QStringLiteral("killSwitchBanner"), QStringLiteral("connectFailureReason")});
}

void TestConnectLayout::sizesAndTitleFollowTheLayout_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("titled");
    QTest::addRow("720x600 wide") << QSize(720, 600) << false;
    QTest::addRow("1000x640 wide") << QSize(1000, 640) << false;
    QTest::addRow("1000x580 narrow") << QSize(1000, 580) << true;
    QTest::addRow("360x560 narrow") << QSize(360, 560) << true;
}

// Guards the header's brand: the wide layout's rail carries the mark and
// the name, so the connect screen beside it does not, however narrow the
// section is; the narrow layout has no rail and the header carries them.
void TestConnectLayout::sizesAndTitleFollowTheLayout()
{
    QFETCH(QSize, size);
    QFETCH(bool, titled);
    setPlan(QStringLiteral("trial"));
    setLongAnnouncement(false);
    show(QStringLiteral("en"), size);
    if (QTest::currentTestFailed())
        return;
    QQuickItem *screen = connectScreen();
    QVERIFY(screen);
    QCOMPARE(m_ui->shown(QStringLiteral("navigationRail")), !titled);
    QCOMPARE(m_ui->read(QStringLiteral("connectTitle"), "text").toString(),
             titled ? QStringLiteral("Halvex") : QString());
    const std::function<int(QQuickItem *)> shownLogos = [&](QQuickItem *item) {
        int count = item->inherits("LogoMark") && shownToTheEye(item) ? 1 : 0;
        const auto children = item->childItems();
        for (QQuickItem *child : children)
            count += shownLogos(child);
        return count;
    };
    // One mark: the rail's or the header's.
    QCOMPARE(shownLogos(screen->window()->contentItem()), 1);
}

// Guards the reason of a failed connect where the user pressed the button:
// the connect screen has no status strip over it.
void TestConnectLayout::failureReasonOnTheConnectScreen()
{
    setPlan(QStringLiteral("trial"));
    setLongAnnouncement(false);
    show(QStringLiteral("en"), QSize(1000, 640));
    if (QTest::currentTestFailed())
        return;
    toState(TunnelState::Disconnected);
    QVERIFY(!m_ui->shown(QStringLiteral("connectFailureReason")));
    toState(TunnelState::Error);
    QTRY_VERIFY(m_ui->shown(QStringLiteral("connectFailureReason")));
    QCOMPARE(m_ui->read(QStringLiteral("connectFailureReason"), "text").toString(), QString::fromLatin1(kFailure));
    QCOMPARE(m_ui->read(QStringLiteral("statusLine"), "text").toString(), QStringLiteral("Error"));
    toState(TunnelState::Connected);
    QVERIFY(!m_ui->shown(QStringLiteral("connectFailureReason")));
}

// The demo account's connect screen (its announcement and trial banner) at
// the default and the smallest window size, then with every banner and a
// failed connect, for visual checks (scripts/screenshots.sh).
void TestConnectLayout::pictures()
{
    if (qEnvironmentVariableIsEmpty("HALVEX_SCREENSHOT_DIR"))
        QSKIP("pictures are taken when HALVEX_SCREENSHOT_DIR names a folder (scripts/screenshots.sh)");
    QVERIFY(QDir().mkpath(WindowPictures::folder()));
    HalvexApp &app = *m_ui->rig->app;
    setPlan(QStringLiteral("trial"));
    setLongAnnouncement(false);
    const QList<WindowPictures::Variant> variants{
        {QStringLiteral("light-1000x640"), ThemeProvider::Mode::Light, QSize(1000, 640)},
        {QStringLiteral("dark-360x560"), ThemeProvider::Mode::Dark, QSize(360, 560)},
    };
    for (const bool everything : {false, true}) {
        app.tunnel().setKillSwitchFromUi(everything);
        if (!everything)
            app.update().snooze();
        else {
            m_server.call("POST", QStringLiteral("/__control/updates/linux"), QJsonObject{{"version", "9.9.10"}});
            AwaitTask::run(app.update().checkNow());
        }
        toState(everything ? TunnelState::Error : TunnelState::Disconnected);
        for (const WindowPictures::Variant &variant : variants) {
            app.theme().setMode(variant.mode);
            show(QStringLiteral("en"), variant.size);
            const QString name = everything ? QStringLiteral("connect-all-banners-failed")
                                            : QStringLiteral("connect-demo-banners");
            QVERIFY(!WindowPictures::save(m_ui->rig->window(), name, variant, 300).isEmpty());
            // And scrolled to the end, where the chips are.
            QQuickItem *scroller = m_ui->item(QStringLiteral("connectScroller"));
            QVERIFY(scroller);
            const qreal end = scroller->property("contentHeight").toReal() - scroller->height();
            if (end <= 0)
                continue;
            scroller->setProperty("contentY", end);
            QVERIFY(!WindowPictures::save(m_ui->rig->window(), name + QStringLiteral("-end"), variant, 300).isEmpty());
            scroller->setProperty("contentY", 0);
        }
    }
    dialogPictures({variants.first(), {QStringLiteral("dark-1000x640"), ThemeProvider::Mode::Dark, QSize(1000, 640)}});
}

// The kill switch's "Disable temporarily" confirmation over the connect
// screen, and the sign-out question over the account section.
void TestConnectLayout::dialogPictures(const QList<WindowPictures::Variant> &variants)
{
    HalvexApp &app = *m_ui->rig->app;
    app.tunnel().setKillSwitchFromUi(true);
    toState(TunnelState::Disconnected);
    QObject *main = m_ui->item(QStringLiteral("mainScreen"));
    QVERIFY(main);
    for (const WindowPictures::Variant &variant : variants) {
        app.theme().setMode(variant.mode);
        show(QStringLiteral("en"), variant.size);
        // The narrow layout slides its pages: a click lands only once the
        // connect section has stopped moving.
        qreal lastX = -1;
        const auto stopped = [&] {
            const qreal x = connectScreen()->mapToScene(QPointF(0, 0)).x();
            const bool still = qFuzzyCompare(x + 1, lastX + 1);
            lastX = x;
            return still;
        };
        QTRY_VERIFY(stopped());
        QVERIFY(m_ui->clickWhenShown(QStringLiteral("killSwitchDisableTemporarily")));
        QTRY_VERIFY(shownPopup(QStringLiteral("killSwitchConfirmDialog")));
        QVERIFY(
            !savePopupPicture(QStringLiteral("killSwitchConfirmDialog"), QStringLiteral("kill-switch-confirm"), variant)
                 .isEmpty());
        QVERIFY(closePopup(QStringLiteral("killSwitchConfirmDialog")));
        QTRY_VERIFY(!shownPopup(QStringLiteral("killSwitchConfirmDialog")));

        QMetaObject::invokeMethod(main, "select", Q_ARG(QVariant, 2));
        QVERIFY(m_ui->clickWhenShown(QStringLiteral("accountSignOut")));
        QTRY_VERIFY(shownPopup(QStringLiteral("signOutDialog")));
        QVERIFY(
            !savePopupPicture(QStringLiteral("signOutDialog"), QStringLiteral("sign-out-dialog"), variant).isEmpty());
        QVERIFY(closePopup(QStringLiteral("signOutDialog")));
        QTRY_VERIFY(!shownPopup(QStringLiteral("signOutDialog")));
    }
}

// The modal dimming darkens the whole window, so the picture waits for the
// theme's colour just inside the dialog's own edge instead. Empty after a
// recorded failure.
QString TestConnectLayout::savePopupPicture(const QString &popupName, const QString &name,
                                            const WindowPictures::Variant &variant)
{
    QObject *popup = shownPopup(popupName);
    if (!popup)
        return {};
    const QRectF box(popup->property("x").toReal(), popup->property("y").toReal(), popup->property("width").toReal(),
                     popup->property("height").toReal());
    const QSizeF window = m_ui->rig->window()->size();
    return WindowPictures::save(m_ui->rig->window(), name, variant, 400, box.center().y() / window.height(),
                                (box.left() + 4) / window.width());
}

// The layouts keep a copy of each section's popups: the one on screen.
QObject *TestConnectLayout::shownPopup(const QString &name) const
{
    const QList<QObject *> popups = m_ui->rig->window()->findChildren<QObject *>(name);
    for (QObject *popup : popups) {
        if (popup->property("opened").toBool())
            return popup;
    }
    return nullptr;
}

bool TestConnectLayout::closePopup(const QString &name)
{
    QObject *popup = shownPopup(name);
    return popup && QMetaObject::invokeMethod(popup, "close");
}

QTEST_MAIN(TestConnectLayout)
#include "tst_connect_layout.moc"
