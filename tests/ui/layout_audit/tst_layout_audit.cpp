// SPDX-License-Identifier: MIT
// The layout and paint audit of the whole window: every screen the
// screenshot tests reach, and the dialogs, sheets and drop-downs each of them
// opens, signed in to the emulator's demo account on the fake core with
// every banner showing at once (announcement, trial, kill switch, update),
// the tunnel disconnected, connected and failed, in the languages and window
// sizes of this run's matrix. Each row fails with one line per fault
// (screen, state, items and rectangles) and leaves a picture of each failing
// case, the faults outlined, in the output folder.
//
// One executable, several ctest entries: the scene graph (software or
// OpenGL) and the scale factor come from the environment, the rows from
// HALVEX_AUDIT_MATRIX (see everyScreen_data()).
#include "services/account/AccountProvider.h"
#include "services/host/UserAgent.h"
#include "services/locale/LocaleProvider.h"
#include "services/tunnel/TunnelConfig.h"
#include "services/tunnel/TunnelProvider.h"
#include "services/update/UpdateProvider.h"
#include "theme/ThemeProvider.h"

#include "LayoutAudit.h"
#include "support/AccountUiDriver.h"
#include "support/FakeCore.h"
#include "support/InstantTheme.h"
#include "support/ProductScreens.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QtTest>

namespace {

const char *kConnectedSample =
    R"({"bytes_up":734003,"bytes_down":48234496,"connected":true,"conn_state":"connected","active_streams":3})";

const char *kCoreLog =
    "2027-01-03T09:22:37.771Z start (desktop VPN): server=nl-ams-3.edge.halvex.net:443 transport=tls "
    "listen=127.0.0.1:10800 dns_upstream=1.1.1.1:53 kill_switch=on\n"
    "2027-01-03T09:41:02.114Z connection lost: read tcp: connection reset by peer\n";

// Popups that are not opened on their own, each with its reason:
//  - tooltips: one shared instance per window that has no text until a
//    control is hovered;
//  - snackbars: an empty strip until a message is handed to them;
//  - the wizard: a full-window flow whose pages the setup wizard's own
//    tests and pictures cover.
bool skippedPopup(QObject *popup)
{
    const QString type = QString::fromLatin1(popup->metaObject()->className());
    return popup->inherits("QQuickToolTip") || type.startsWith(QLatin1String("HalvexSnackbar"))
           || popup->objectName() == QLatin1String("setupWizard");
}

QString popupName(QObject *popup)
{
    if (!popup->objectName().isEmpty())
        return popup->objectName();
    QString type = QString::fromLatin1(popup->metaObject()->className());
    type.remove(QRegularExpression(QStringLiteral("_QML(TYPE)?_\\d+$")));
    // A drop-down is named after its box.
    if (QObject *owner = popup->parent(); owner && !owner->objectName().isEmpty())
        return owner->objectName() + QLatin1Char('.') + type;
    return type;
}

} // namespace

class TestLayoutAudit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void plantedFaultsAreFound_data();
    void plantedFaultsAreFound();
    void minimumFitsFullHdScreen();
    void everyScreen_data();
    void everyScreen();
    void cleanup();

private:
    QString folder() const;
    void apply(const QString &language, QSize size);
    bool settle();
    bool presented();
    bool onScreen(const QString &name) const;
    void audit(const QString &where, const QImage &before = {});
    void auditPopupsOf(QQuickItem *root, const QString &where);
    void auditPopup(QObject *popup, const QString &where);
    void connectScreen();
    void sections();
    void screens();
    void auditScreen(const ProductScreens::Screen &screen);
    void auditTabs(QQuickItem *screen, const QString &name);
    bool showSection(const ProductScreens::Section &section);
    void setTunnel(TunnelState state);
    void writeCoreLog();

    FakeCore m_core;
    DevServer m_server;
    std::unique_ptr<AccountUiDriver> m_ui;
    QString m_row;
    QStringList m_findings;
    QStringList m_seenPopups;
    int m_pictures = 0;
};

// The paint checks read the display, which shows a frame only once the
// renderer has drawn and swapped it: with OpenGL that is on the render
// thread and may come well after the scene settled (the first dim of a
// run waits for its shaders). The second swap after a request for a
// frame shows the scene as it is now, whatever frame was in flight.
static bool framePresented(QQuickWindow *window)
{
    int swapped = 0;
    QObject context;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &context, [&swapped] { ++swapped; }, Qt::QueuedConnection);
    window->update();
    return QTest::qWaitFor(
        [&] {
            if (swapped == 1)
                window->update();
            return swapped >= 2;
        },
        5000);
}

QString TestLayoutAudit::folder() const
{
    // Beside the test in the build tree (ctest's working folder), one
    // folder per entry.
    const QString configured = qEnvironmentVariable("HALVEX_AUDIT_DIR");
    const QString entry = qEnvironmentVariable("HALVEX_AUDIT_ENTRY", QStringLiteral("layout-audit"));
    return configured.isEmpty() ? QDir::current().filePath(entry) : configured;
}

void TestLayoutAudit::initTestCase()
{
    QVERIFY(m_core.loaded());
    QDir(folder()).removeRecursively();
    QVERIFY(QDir().mkpath(folder()));
    UserAgent::init(QStringLiteral("0.1.14+test"), QStringLiteral("linux"));
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    // A newer release for the update banner.
    m_server.call("POST", QStringLiteral("/__control/updates/linux"), {{"version", "99.2.0"}});
    m_ui = std::make_unique<AccountUiDriver>(m_server, QStringLiteral("halvex_fakecore"));
    QVERIFY(m_ui->start());
    QVERIFY(makeThemeChangesInstant(m_ui->rig->app->engine()));

    // The run audits the scene graph its entry names.
    const QString backend = qEnvironmentVariable("HALVEX_AUDIT_BACKEND");
    const auto api = m_ui->rig->window()->rendererInterface()->graphicsApi();
    if (backend == QLatin1String("software"))
        QCOMPARE(api, QSGRendererInterface::Software);
    else if (backend == QLatin1String("opengl"))
        QCOMPARE(api, QSGRendererInterface::OpenGL);

    QVERIFY(m_ui->signInWithEmail(AccountUiDriver::DemoEmail, AccountUiDriver::DemoPassword));
    AwaitTask::run(m_ui->rig->app->update().checkNow());
    // Screens come and go without their slides: what is audited is where
    // they rest.
    QObject *stack = m_ui->item(QStringLiteral("screenStack"));
    QVERIFY(stack);
    for (const char *transition : {"pushEnter", "pushExit", "popEnter", "popExit", "replaceEnter", "replaceExit"})
        QVERIFY(QQmlProperty::write(stack, QString::fromLatin1(transition), QVariant::fromValue<QObject *>(nullptr)));

    TunnelProvider &tunnel = m_ui->rig->app->tunnel();
    TunnelConfig config;
    config.server = QStringLiteral("nl-ams-3.edge.halvex.net:443");
    tunnel.addConfig(config);
    tunnel.selectConfig(tunnel.configs().size() - 1);
    m_core.setResult("HalvexTestConnection", R"({"latency_ms":48})");
    m_core.setResult("HalvexGetStats", kConnectedSample);
    tunnel.setKillSwitchFromUi(true);
    QTRY_VERIFY(tunnel.killSwitch());
    writeCoreLog();
}

void TestLayoutAudit::cleanupTestCase()
{
    m_core.reset();
    if (m_ui)
        AwaitTask::run(m_ui->rig->app->tunnel().disconnectTunnel());
    m_ui.reset();
    qInfo().noquote() << m_pictures << "pictures of failing cases in" << folder();
}

void TestLayoutAudit::writeCoreLog()
{
    const QString path = m_ui->rig->host.coreLogPath();
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile log(path);
    QVERIFY(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(log.write(kCoreLog) == qint64(qstrlen(kCoreLog)));
}

// ---- The checker on faults planted in small windows ----

void TestLayoutAudit::plantedFaultsAreFound_data()
{
    QTest::addColumn<QByteArray>("qml");
    QTest::addColumn<QString>("expected"); // the start of the one finding, or empty for none

    const QByteArray head = "import QtQuick\nimport QtQuick.Controls\nimport QtQuick.Layouts\n"
                            "Rectangle { width: 400; height: 300; color: 'white'\n";
    QTest::newRow("a tidy column") << head
                                          + "ColumnLayout { anchors.fill: parent; anchors.margins: 10\n"
                                            "  Label { text: 'First row'; Layout.fillWidth: true }\n"
                                            "  Label { text: 'Second row, with a long text that wraps where it must'; "
                                            "wrapMode: Text.Wrap; Layout.fillWidth: true }\n"
                                            "  Button { text: 'Go' }\n  Item { Layout.fillHeight: true } } }"
                                   << QString();
    QTest::newRow("a row that outgrows its cell") << head
                                                         + "ColumnLayout { anchors.fill: parent\n"
                                                           "  Label { objectName: 'top'; text: 'Top row' }\n"
                                                           "  Item { Layout.fillWidth: true; Layout.fillHeight: true\n"
                                                           "    Column { anchors.centerIn: parent\n"
                                                           "      Rectangle { width: 40; height: 280; color: 'grey' }\n"
                                                           "      Label { objectName: 'middle'; text: 'Middle' } } }\n"
                                                           "  Label { objectName: 'bottom'; text: 'Bottom row'; "
                                                           "Layout.alignment: Qt.AlignHCenter } } }"
                                                  << QStringLiteral("overlap: middle");
    QTest::newRow("a name elided beside free room")
        << head
               + "RowLayout { width: parent.width\n"
                 "  RowLayout { Label { objectName: 'name'; text: 'Switzerland and Liechtenstein'; "
                 "Layout.fillWidth: true; Layout.maximumWidth: 60; elide: Text.ElideRight } Label { text: 'CH' } }\n"
                 "  Item { Layout.fillWidth: true } } }"
        << QStringLiteral("text elided with room to spare: name");
    // A chip's pill beside a name takes its padding too: the name whose row
    // holds just it and the chip has no room, while room past the chip is.
    const QByteArray chip = "  Rectangle { implicitWidth: 96; implicitHeight: 24; radius: 12; color: '#e0f2e9'\n"
                            "    Label { anchors.centerIn: parent; text: 'CH' } }\n";
    QTest::newRow("a name filling its row beside a chip")
        << head
               + "RowLayout { width: name.implicitWidth + 96 + spacing - 8\n"
                 "  Label { id: name; objectName: 'name'; text: 'Switzerland and Liechtenstein'; "
                 "Layout.fillWidth: true; elide: Text.ElideRight }\n"
               + chip + "} }"
        << QString();
    QTest::newRow("a name elided beside a chip with room past it")
        << head
               + "RowLayout { width: parent.width\n"
                 "  Label { objectName: 'name'; text: 'Switzerland and Liechtenstein'; Layout.fillWidth: true; "
                 "Layout.maximumWidth: implicitWidth - 8; elide: Text.ElideRight }\n"
               + chip + "  Item { Layout.fillWidth: true } } }"
        << QStringLiteral("text elided with room to spare: name");
    QTest::newRow("a text past the window's edge")
        << head + "Label { objectName: 'edge'; x: 360; text: 'Off the edge' } }"
        << QStringLiteral("outside the window: edge");
    QTest::newRow("a text cut by a clip") << head
                                                 + "Item { clip: true; width: 50; height: 40\n"
                                                   "  Label { objectName: 'clipped'; text: 'Clipped at fifty' } } }"
                                          << QStringLiteral("cut by a clip: clipped");
    QTest::newRow("a dialog without its body") << head
                                                      + "Label { anchors.centerIn: parent; text: 'Page text' }\n"
                                                        "Dialog { objectName: 'bare'; visible: true; modal: true; "
                                                        "width: 300; height: 200; anchors.centerIn: parent\n"
                                                        "  background: Rectangle { color: '#fdfdfd'; opacity: 0 } } }"
                                               << QStringLiteral("popup body not painted: bare");
    QTest::newRow("a sheet dimming a column")
        << head
               + "Label { text: 'Page'; anchors.centerIn: parent }\n"
                 "Drawer { objectName: 'sheet'; edge: Qt.BottomEdge; modal: true; "
                 "width: 200; x: 100; height: 120; visible: true\n"
                 "  background: Rectangle { color: '#fdfdfd' }\n"
                 "  Overlay.modal: Rectangle { color: '#80000000'; x: 100; "
                 "width: 200 } } }"
        << QStringLiteral("page not dimmed under a modal popup: sheet");
}

// Each kind of fault, planted in a window of its own, is found and named;
// a tidy window gives nothing.
void TestLayoutAudit::plantedFaultsAreFound()
{
    QFETCH(QByteArray, qml);
    QFETCH(QString, expected);
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    QQmlComponent component(view.engine());
    // The popups open after the first frame, so that the grab before them
    // shows the page alone.
    QByteArray deferred = qml;
    deferred.replace("visible: true", "visible: false");
    component.setData(deferred, QUrl(QStringLiteral("qrc:/planted.qml")));
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    view.setContent(QUrl(), &component, component.create());
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(QQuickTest::qWaitForPolish(&view));
    QVERIFY(framePresented(&view));
    const QImage before = LayoutAudit::screenPixels(&view);
    const auto popups = view.rootObject()->findChildren<QObject *>();
    for (QObject *popup : popups) {
        if (popup->inherits("QQuickPopup"))
            QMetaObject::invokeMethod(popup, "open");
    }
    QTRY_VERIFY(std::all_of(popups.begin(), popups.end(),
                            [](QObject *p) { return !p->inherits("QQuickPopup") || p->property("opened").toBool(); }));
    QVERIFY(QQuickTest::qWaitForPolish(&view));
    // The dim fades in with the popup: the display shows it only once a
    // frame drawn after the opening is swapped (a fixed wait lost that race
    // under load).
    QVERIFY(framePresented(&view));

    LayoutAudit audit(&view);
    const QList<LayoutAudit::Finding> findings = audit.inspect(before);
    QStringList lines;
    for (const LayoutAudit::Finding &finding : findings)
        lines.append(finding.text);
    if (expected.isEmpty()) {
        QVERIFY2(findings.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
        return;
    }
    QVERIFY2(findings.size() == 1, qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY2(lines.first().startsWith(expected), qPrintable(lines.first()));
}

// ---- The product ----

// A 1920 x 1080 screen at 200 % must hold the smallest window, with room for
// a panel and the title bar: at most 1000 device pixels high. The entries at
// scale 2 check the window as it is on their display; the others the same
// size at that scale.
void TestLayoutAudit::minimumFitsFullHdScreen()
{
    QQuickWindow *window = m_ui->rig->window();
    const QSize minimum = window->minimumSize();
    QVERIFY2(minimum.width() > 0 && minimum.height() > 0, "the window declares no minimum size");
    const qreal scale = qEnvironmentVariableIntValue("QT_SCALE_FACTOR") == 2 ? window->devicePixelRatio() : 2.0;
    QCOMPARE(scale, 2.0);
    const QSizeF device = QSizeF(minimum) * scale;
    QVERIFY2(device.width() <= 1920 && device.height() <= 1000,
             qPrintable(QStringLiteral("%1 x %2 device pixels").arg(device.width()).arg(device.height())));
}

// The rows of this run: HALVEX_AUDIT_MATRIX lists them as language@WxH
// (logical pixels) or language@minimum (the window's own minimum size),
// separated by spaces; the build's entries share the combinations out
// between them (tests/ui/layout_audit/CMakeLists.txt).
void TestLayoutAudit::everyScreen_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("size");
    const QString matrix = qEnvironmentVariable("HALVEX_AUDIT_MATRIX", QStringLiteral("ru@1000x640"));
    static const QRegularExpression row(QStringLiteral("^([a-z]{2})@(?:(\\d+)x(\\d+)|(minimum))$"));
    for (const QString &entry : matrix.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = row.match(entry);
        QVERIFY2(match.hasMatch(), qPrintable(QStringLiteral("not language@WxH or language@minimum: ") + entry));
        const bool minimum = !match.captured(4).isEmpty();
        const QSize size = minimum ? m_ui->rig->window()->minimumSize()
                                   : QSize(match.captured(2).toInt(), match.captured(3).toInt());
        QVERIFY2(!size.isEmpty(), qPrintable(entry));
        QTest::addRow("%s %dx%d", qPrintable(match.captured(1)), size.width(), size.height())
            << match.captured(1) << size;
    }
}

void TestLayoutAudit::everyScreen()
{
    QFETCH(QString, language);
    QFETCH(QSize, size);
    m_row = QStringLiteral("%1 %2x%3").arg(language).arg(size.width()).arg(size.height());
    m_findings.clear();
    m_seenPopups.clear();
    apply(language, size);
    connectScreen();
    if (QTest::currentTestFailed())
        return;
    sections();
    if (QTest::currentTestFailed())
        return;
    screens();
    if (QTest::currentTestFailed())
        return;
    setTunnel(TunnelState::Disconnected);
    for (const QString &line : std::as_const(m_findings))
        qWarning().noquote() << "FINDING" << line;
    QVERIFY2(m_findings.isEmpty(),
             qPrintable(QStringLiteral("%1 faults:\n").arg(m_findings.size()) + m_findings.join(QLatin1Char('\n'))));
}

// What the window showed when a row could not go on.
void TestLayoutAudit::cleanup()
{
    if (!QTest::currentTestFailed() || !m_ui || !m_findings.isEmpty())
        return;
    const QString file = QDir(folder()).filePath(
        QStringLiteral("stopped-%1.png").arg(m_row).replace(QLatin1Char(' '), QLatin1Char('-')));
    if (LayoutAudit::screenPixels(m_ui->rig->window()).save(file))
        qInfo().noquote() << "the window where the row stopped:" << file;
}

void TestLayoutAudit::apply(const QString &language, QSize size)
{
    m_ui->rig->app->locale().setLocale(language);
    m_ui->rig->app->theme().setMode(ThemeProvider::Mode::Light);
    QVERIFY(m_ui->closeScreens());
    QQuickWindow *window = m_ui->rig->window();
    window->resize(size);
    QTRY_COMPARE(window->size(), size);
    // The main screen rebuilds its sections for a change of layout.
    QTest::qWait(300);
    QVERIFY(settle());
}

bool TestLayoutAudit::settle()
{
    if (!m_ui->stackSettled() || !m_ui->rig->settled())
        return false;
    // Slides and fades of what has just changed.
    QTest::qWait(60);
    return m_ui->rig->settled();
}

bool TestLayoutAudit::presented()
{
    return framePresented(m_ui->rig->window());
}

bool TestLayoutAudit::onScreen(const QString &name) const
{
    QQuickItem *found = m_ui->item(name);
    if (!found || !m_ui->shown(name))
        return false;
    const QPointF centre = found->mapToScene(QPointF(found->width() / 2, found->height() / 2));
    return QRectF(QPointF(0, 0), m_ui->rig->window()->size()).contains(centre);
}

void TestLayoutAudit::audit(const QString &where, const QImage &before)
{
    LayoutAudit audit(m_ui->rig->window());
    const QList<LayoutAudit::Finding> findings = audit.inspect(before);
    if (findings.isEmpty())
        return;
    const QString label = m_row + QLatin1Char(' ') + where;
    for (const LayoutAudit::Finding &finding : findings)
        m_findings.append(label + QStringLiteral(": ") + finding.text);
    const QString entry = qEnvironmentVariable("HALVEX_AUDIT_ENTRY", QStringLiteral("audit"));
    if (!audit.savePicture(findings, folder(), entry + QLatin1Char('-') + label).isEmpty())
        ++m_pictures;
}

void TestLayoutAudit::setTunnel(TunnelState state)
{
    TunnelProvider &tunnel = m_ui->rig->app->tunnel();
    if (tunnel.state() != TunnelState::Disconnected) {
        AwaitTask::run(tunnel.disconnectTunnel());
        QTRY_COMPARE(tunnel.state(), TunnelState::Disconnected);
    }
    if (state == TunnelState::Disconnected)
        return;
    const char *failure = state == TunnelState::Error ? "handshake failed" : "";
    m_core.setResult("HalvexStartDesktopVPN", failure);
    m_core.setResult("HalvexStartTunnel", failure);
    tunnel.connectFromUi();
    QTRY_COMPARE_WITH_TIMEOUT(tunnel.state(), state, 10000);
    if (state == TunnelState::Connected)
        QTRY_VERIFY(tunnel.hasStats());
}

// The connect section with every banner at once, in the three states of
// the tunnel a user meets; the popups it opens over the disconnected one.
void TestLayoutAudit::connectScreen()
{
    if (!showSection(ProductScreens::sections().first()))
        return;
    const struct {
        TunnelState state;
        const char *name;
    } states[] = {{TunnelState::Disconnected, "disconnected"},
                  {TunnelState::Connected, "connected"},
                  {TunnelState::Error, "failed"}};
    for (const auto &state : states) {
        setTunnel(state.state);
        // What the row claims to audit is on the screen.
        QTRY_VERIFY(m_ui->shown(QStringLiteral("announcementBanner")));
        QTRY_VERIFY(m_ui->shown(QStringLiteral("trialBanner")));
        QTRY_VERIFY(m_ui->shown(QStringLiteral("updateBanner")));
        QTRY_COMPARE(m_ui->shown(QStringLiteral("killSwitchBanner")), state.state != TunnelState::Connected);
        QVERIFY(settle());
        audit(QStringLiteral("connect ") + QLatin1String(state.name));
        if (state.state == TunnelState::Disconnected)
            auditPopupsOf(m_ui->item(QStringLiteral("connectScreen")), QStringLiteral("connect disconnected"));
    }
}

// The other sections (with the routes section's three views) while the
// tunnel has failed: the status strip carries the reason over them.
void TestLayoutAudit::sections()
{
    for (const ProductScreens::Section &section : ProductScreens::sections()) {
        if (section.index == 0)
            continue;
        if (!showSection(section))
            continue;
        const int views = section.root == QLatin1String("routesScreen") ? 3 : 1;
        for (int view = 0; view < views; ++view) {
            QString where = section.name;
            if (views > 1) {
                QVERIFY(m_ui->write(section.root, "segment", view));
                where += QStringLiteral("/view%1").arg(view);
            }
            if (views > 1 && view == 0) {
                // The locations as a user sees them once measured (what
                // "Refresh pings" does).
                QQuickItem *list = m_ui->item(section.ready);
                QObject *model = nullptr;
                for (QObject *child : list->findChildren<QObject *>()) {
                    if (child->inherits("LocationsViewModel"))
                        model = child;
                }
                QVERIFY(model && QMetaObject::invokeMethod(model, "refreshPings"));
                QTRY_VERIFY_WITH_TIMEOUT(m_ui->shown(QStringLiteral("countryPing_NL")), 10000);
            }
            QVERIFY(settle());
            audit(where + QStringLiteral(" failed"));
            auditPopupsOf(m_ui->item(section.root), where + QStringLiteral(" failed"));
        }
        if (views > 1)
            QVERIFY(m_ui->write(section.root, "segment", 0));
    }
    showSection(ProductScreens::sections().first());
}

// Selects the section as its tab does and waits until it is the one shown;
// a section that does not come into the window is a finding of its own.
bool TestLayoutAudit::showSection(const ProductScreens::Section &section)
{
    QObject *main = m_ui->item(QStringLiteral("mainScreen"));
    if (!main || !QMetaObject::invokeMethod(main, "select", Q_ARG(QVariant, section.index)))
        return false;
    if (!QTest::qWaitFor([&] { return onScreen(section.root) && m_ui->shown(section.ready); }, 10000)) {
        const QString where = m_row + QLatin1Char(' ') + section.name;
        m_findings.append(where + QStringLiteral(": selecting the section leaves another one in the window"));
        LayoutAudit audit(m_ui->rig->window());
        if (!audit.savePicture({}, folder(), qEnvironmentVariable("HALVEX_AUDIT_ENTRY") + QLatin1Char('-') + where)
                 .isEmpty())
            ++m_pictures;
        return false;
    }
    QTest::qWait(300); // the narrow layout's pages slide
    return settle();
}

void TestLayoutAudit::auditScreen(const ProductScreens::Screen &screen)
{
    QVariantMap properties = screen.properties;
    QObject *main = m_ui->item(QStringLiteral("mainScreen"));
    if (screen.wantsNavigator)
        properties.insert(QStringLiteral("navigator"), QVariant::fromValue(main));
    QVariant opened;
    QVERIFY(QMetaObject::invokeMethod(
        main, "openScreen", Q_RETURN_ARG(QVariant, opened),
        Q_ARG(QVariant, QStringLiteral("qrc:/Halvex/") + screen.file + QStringLiteral(".qml")),
        Q_ARG(QVariant, properties)));
    QVERIFY(m_ui->stackSettled());
    QTRY_VERIFY2_WITH_TIMEOUT(std::any_of(screen.ready.begin(), screen.ready.end(),
                                          [this](const QString &name) { return m_ui->shown(name); }),
                              qPrintable(screen.name), 10000);
    QVERIFY(settle());
    // Some screens go away with a popup they open (a confirmation that
    // leaves them).
    const QPointer<QQuickItem> shown = opened.value<QQuickItem *>();
    audit(screen.name + QStringLiteral(" failed"));
    auditPopupsOf(shown, screen.name + QStringLiteral(" failed"));
    if (shown)
        auditTabs(shown, screen.name);
    QVERIFY(m_ui->closeScreens());
}

// The other tabs of the screen's tab bars (the routing rules' personal
// rules, the speed test's history), each with the popups it holds.
void TestLayoutAudit::auditTabs(QQuickItem *screen, const QString &name)
{
    QVERIFY(screen);
    const QList<QObject *> objects = screen->findChildren<QObject *>();
    for (QObject *object : objects) {
        auto *bar = qobject_cast<QQuickItem *>(object);
        if (!bar || !bar->inherits("QQuickTabBar") || !bar->isVisible())
            continue;
        const int first = bar->property("currentIndex").toInt();
        const int count = bar->property("count").toInt();
        for (int tab = 0; tab < count; ++tab) {
            if (tab == first)
                continue;
            QVERIFY(bar->setProperty("currentIndex", tab));
            QVERIFY(settle());
            const QString where = QStringLiteral("%1/%2 tab%3 failed").arg(name, bar->objectName()).arg(tab);
            qInfo().noquote() << "tab" << where;
            audit(where);
            auditPopupsOf(screen, where);
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY(bar->setProperty("currentIndex", first));
        QVERIFY(settle());
    }
}

// Every screen the sections push, the account's lists with the demo data.
void TestLayoutAudit::screens()
{
    QList<ProductScreens::Screen> all = ProductScreens::sectionScreens();
    for (const ProductScreens::ListScreen &list : ProductScreens::accountListScreens())
        all.append({list.file, list.name, {list.ready, list.empty}, list.file == QLatin1String("SessionsScreen")});
    all += ProductScreens::planAndQrScreens();
    for (const ProductScreens::Screen &screen : std::as_const(all)) {
        auditScreen(screen);
        if (QTest::currentTestFailed())
            return;
    }
}

// Opens, one at a time, every dialog, sheet and drop-down the screen holds
// (those it builds on demand too) that this row has not seen yet, the
// drop-downs of the boxes in sight.
void TestLayoutAudit::auditPopupsOf(QQuickItem *root, const QString &where)
{
    QVERIFY(root);
    const QList<QObject *> objects = root->findChildren<QObject *>();
    QList<QPointer<QObject>> popups;
    for (QObject *object : objects) {
        const QMetaObject *meta = object->metaObject();
        if (object->inherits("QQuickPopup")) {
            // A drop-down already built (something asked for it) is its
            // box's, and follows the box's rule below.
            if (!object->parent() || !object->parent()->inherits("QQuickComboBox"))
                popups.append(object);
        } else if (object->inherits("QQuickComboBox")) {
            // A drop-down opens from its box only: one on a tab or page not
            // shown (a box never laid out, or laid out where its page lies
            // outside the window) is opened when its tab is audited.
            if (!qobject_cast<QQuickItem *>(object)->isVisible())
                continue;
            // Its list is built when it is first asked for.
            if (auto *list = object->property("popup").value<QObject *>())
                popups.append(list);
        } else if (meta->indexOfMethod("get()") >= 0 && meta->indexOfProperty("popup") >= 0
                   && meta->indexOfProperty("instance") >= 0) {
            // A popup built on demand: build it as its opener would.
            QVariant built;
            if (QMetaObject::invokeMethod(object, "get", Q_RETURN_ARG(QVariant, built)) && built.value<QObject *>())
                popups.append(built.value<QObject *>());
        }
    }
    for (const QPointer<QObject> &popup : std::as_const(popups)) {
        if (!popup || skippedPopup(popup))
            continue;
        const QString name = popupName(popup);
        if (m_seenPopups.contains(name))
            continue;
        m_seenPopups.append(name);
        qInfo().noquote() << "popup" << where << ">" << name;
        auditPopup(popup, where + QStringLiteral(" > ") + name);
        if (QTest::currentTestFailed())
            return;
    }
}

void TestLayoutAudit::auditPopup(QObject *popup, const QString &where)
{
    // Some popups go away as they close (a screen's own ends with it).
    const QPointer<QObject> guard(popup);
    // Without its transitions the popup is at rest at once: what is audited
    // is where it stays, not how it gets there. (A drawer's transition is
    // what moves it in: it keeps it.)
    if (!popup->inherits("QQuickDrawer")) {
        QVERIFY(QQmlProperty::write(popup, QStringLiteral("enter"), QVariant::fromValue<QObject *>(nullptr)));
        QVERIFY(QQmlProperty::write(popup, QStringLiteral("exit"), QVariant::fromValue<QObject *>(nullptr)));
    }
    QVERIFY(presented());
    const QImage before = LayoutAudit::screenPixels(m_ui->rig->window());
    QVERIFY(QMetaObject::invokeMethod(popup, "open"));
    if (!QTest::qWaitFor([guard] { return !guard || guard->property("opened").toBool(); }, 5000) || !guard) {
        m_findings.append(m_row + QLatin1Char(' ') + where + QStringLiteral(": did not open"));
    } else {
        QVERIFY(settle());
        QVERIFY(presented());
        audit(where, before);
    }
    if (guard)
        QMetaObject::invokeMethod(guard, "close");
    QTRY_VERIFY_WITH_TIMEOUT(!guard || !guard->property("visible").toBool(), 5000);
    QVERIFY(settle());
}

QTEST_MAIN(TestLayoutAudit)
#include "tst_layout_audit.moc"
