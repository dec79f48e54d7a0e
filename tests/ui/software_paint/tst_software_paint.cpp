// SPDX-License-Identifier: MIT
// What the window shows when Qt Quick draws with its software scene graph
// (the client's choice without graphics hardware): popups have a body,
// nothing stays on screen once it has gone, sheets dim the whole window and
// follow the window's mirroring, and right-to-left fields float their labels
// at the right.
#include "services/locale/LocaleProvider.h"
#include "services/tunnel/TunnelConfig.h"
#include "services/tunnel/TunnelProvider.h"
#include "theme/HalvexThemes.h"
#include "theme/ThemeData.h"
#include "theme/ThemeProvider.h"

#include "support/FakeCore.h"
#include "support/ItemTree.h"
#include "support/UiAppRig.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QDirIterator>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QtTest>

#include <memory>

namespace {

// Channels within `tolerance` of each other.
bool near(QColor a, QColor b, int tolerance = 6)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

QString describe(QColor colour)
{
    return colour.name(QColor::HexRgb);
}

// The colour the window shows at a point of an item (item coordinates),
// from a fresh picture of the whole window.
QColor shownAt(QQuickItem *item, QPointF point)
{
    const QImage image = item->window()->grabWindow();
    const QPointF scene = item->mapToScene(point) * image.devicePixelRatio();
    return image.pixelColor(scene.toPoint());
}

// What the display holds for the window: the software renderer paints and
// sends only the regions it knows have changed, so anything it was not told
// to repaint stays here, while grabWindow() paints the whole scene afresh.
QImage onDisplay(QQuickWindow *window)
{
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The bounding box of the pixels where two pictures of the window differ,
// leaving out `allowed`.
QRect changedArea(const QImage &before, const QImage &after, const QRegion &allowed = {})
{
    if (before.size() != after.size())
        return QRect(QPoint(0, 0), before.size().expandedTo(after.size()));
    QRect area;
    for (int y = 0; y < before.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(before.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(after.constScanLine(y));
        for (int x = 0; x < before.width(); ++x) {
            if (!near(QColor(a[x]), QColor(b[x]), 2) && !allowed.contains(QPoint(x, y)))
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

QString describe(const QRect &area)
{
    return QStringLiteral("%1,%2 %3x%4").arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height());
}

// The item's area in the window, a pixel wider all round for antialiasing.
QRect sceneArea(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect().adjusted(-1, -1, 1, 1);
}

// Saves a picture for people to look at (what a test saw, or what went
// wrong) in halvex-software-paint under the temporary folder.
void keepPicture(const QImage &image, const QString &name)
{
    const QString folder = QDir::temp().filePath(QStringLiteral("halvex-software-paint"));
    QDir().mkpath(folder);
    image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace

class TestSoftwarePaint : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void productQmlTakesControlsFromTheStyle();
    void controlsPaintTheirBackgrounds_data();
    void controlsPaintTheirBackgrounds();
    void killSwitchDialogsHaveBodies_data();
    void killSwitchDialogsHaveBodies();
    void killSwitchBannerButtons();
    void sheetDimsTheWholeWindow_data();
    void sheetDimsTheWholeWindow();
    void farsiFieldLabelsStartAtTheRight();
    void pressedRowPaintsOnlyItself_data();
    void pressedRowPaintsOnlyItself();
    void tooltipLeavesNothingOnceGone();

private:
    void startApp();
    QQuickItem *item(const QString &name) const;
    QObject *popup(const QString &name) const;
    void click(const QString &name);
    void reveal(QQuickItem *target);
    QList<QQuickItem *> shownPopupItems() const;
    QRegion scrollBarAreas() const;
    void seedKillSwitchBanner();
    ThemeData theme() const { return m_rig->app->theme().isDark() ? halvexDarkTheme() : halvexLightTheme(); }

    FakeCore m_core;
    std::unique_ptr<UiAppRig> m_rig;
};

void TestSoftwarePaint::initTestCase()
{
    QVERIFY(m_core.loaded());
    // The whole point: these tests look at the software scene graph.
    QCOMPARE(qgetenv("QT_QUICK_BACKEND"), QByteArray("software"));
}

void TestSoftwarePaint::init()
{
    m_core.reset();
    m_rig = std::make_unique<UiAppRig>(QStringLiteral("halvex_fakecore"));
}

void TestSoftwarePaint::cleanup()
{
    m_core.reset();
    m_rig.reset();
}

void TestSoftwarePaint::startApp()
{
    QVERIFY(m_rig->start());
    QVERIFY(QTest::qWaitForWindowExposed(m_rig->window()));
    QCOMPARE(m_rig->window()->rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
}

QQuickItem *TestSoftwarePaint::item(const QString &name) const
{
    return findItemPreferringVisible(m_rig->window()->contentItem(), name);
}

QObject *TestSoftwarePaint::popup(const QString &name) const
{
    return m_rig->window()->findChild<QObject *>(name);
}

void TestSoftwarePaint::click(const QString &name)
{
    QTRY_VERIFY2(item(name) && item(name)->isVisible() && item(name)->width() > 0, qPrintable(name));
    QVERIFY2(m_rig->click(name), qPrintable(name));
}

void TestSoftwarePaint::seedKillSwitchBanner()
{
    TunnelConfig config;
    config.server = QStringLiteral("de1.example:443");
    m_rig->prefs.setString(QStringLiteral("saved_configs"),
                           QStringLiteral("[") + config.toJson() + QStringLiteral("]"));
    m_rig->seedSession();
    startApp();
    QTRY_COMPARE(m_rig->gatePage(), QStringLiteral("main"));
    m_rig->app->tunnel().setKillSwitchFromUi(true);
    QTRY_VERIFY(item(QStringLiteral("killSwitchBanner")) && item(QStringLiteral("killSwitchBanner"))->isVisible());
}

// A QML file importing QtQuick.Controls.Material gets Material's own
// Button, Dialog, ... ahead of the style's, and with them the bodies the
// software scene graph does not draw. The Material attached properties come
// through QtQuick.Controls.
void TestSoftwarePaint::productQmlTakesControlsFromTheStyle()
{
    const QRegularExpression direct(QStringLiteral("^\\s*import\\s+QtQuick\\.Controls\\.Material\\s*$"),
                                    QRegularExpression::MultilineOption);
    QStringList importing;
    int files = 0;
    QDirIterator it(QStringLiteral(":/Halvex"), {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.startsWith(QLatin1String(":/Halvex/Style/")))
            continue;
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        ++files;
        if (direct.match(QString::fromUtf8(file.readAll())).hasMatch())
            importing << path;
    }
    QVERIFY(files > 50);
    QVERIFY2(importing.isEmpty(), qPrintable(importing.join(QLatin1Char(' '))));
}

void TestSoftwarePaint::controlsPaintTheirBackgrounds_data()
{
    // The control's QML, and the item (a JavaScript expression on `probe`)
    // whose fill must reach the screen.
    QTest::addColumn<QString>("qml");
    QTest::addColumn<QString>("painted");

    const auto popupRow = [](const char *name, const QString &qml) {
        QTest::addRow("%s", name) << qml << QStringLiteral("probe.background");
    };
    popupRow("Dialog", QStringLiteral("Dialog { id: probe; x: 40; y: 40; width: 300; height: 200; title: 'Title'; "
                                      "Component.onCompleted: open() }"));
    popupRow("Popup", QStringLiteral("Popup { id: probe; x: 40; y: 40; width: 300; height: 200; "
                                     "Component.onCompleted: open() }"));
    popupRow("Menu", QStringLiteral("Menu { id: probe; x: 40; y: 40; width: 200; MenuItem { text: 'One' } "
                                    "MenuItem { text: 'Two' } Component.onCompleted: open() }"));
    popupRow("Drawer", QStringLiteral("Drawer { id: probe; width: 200; height: parent.height; "
                                      "Component.onCompleted: open() }"));
    QTest::addRow("ComboBox drop-down") << QStringLiteral(
        "ComboBox { id: probe; x: 40; y: 40; width: 200; model: ['One', 'Two', 'Three']; "
        "Component.onCompleted: popup.open() }")
                                        << QStringLiteral("probe.popup.background");
    QTest::addRow("ComboBox") << QStringLiteral("ComboBox { id: probe; x: 40; y: 40; width: 200; model: ['One'] }")
                              << QStringLiteral("probe.background");
    QTest::addRow("Button") << QStringLiteral("Button { id: probe; x: 40; y: 40; width: 200; text: 'B' }")
                            << QStringLiteral("probe.background");
    QTest::addRow("highlighted Button") << QStringLiteral(
        "Button { id: probe; x: 40; y: 40; width: 200; text: 'B'; highlighted: true }")
                                        << QStringLiteral("probe.background");
    QTest::addRow("RoundButton") << QStringLiteral("RoundButton { id: probe; x: 40; y: 40; width: 80; height: 80 }")
                                 << QStringLiteral("probe.background");
    QTest::addRow("DelayButton") << QStringLiteral("DelayButton { id: probe; x: 40; y: 40; width: 200; text: 'D' }")
                                 << QStringLiteral("probe.background");
    for (const char *name : {"Pane", "Frame", "GroupBox", "ToolBar", "TabBar"}) {
        QTest::addRow("%s with elevation", name)
            << QStringLiteral("%1 { id: probe; x: 40; y: 40; width: 300; height: 120; Material.elevation: 6 }")
                   .arg(QString::fromLatin1(name))
            << QStringLiteral("probe.background");
    }
}

// Qt's Material style draws these backgrounds through a shadow layer
// effect, which the software scene graph does not draw at all: the body
// showed the page beneath. The product's style keeps them painted.
void TestSoftwarePaint::controlsPaintTheirBackgrounds()
{
    QFETCH(QString, qml);
    QFETCH(QString, painted);

    // The window is a colour no control uses, so a missing body shows.
    const QColor page(0xFF, 0x00, 0xFF);
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.loadData(QStringLiteral("import QtQuick\nimport QtQuick.Controls\n"
                                   "ApplicationWindow { width: 480; height: 360; visible: true; color: '%1'\n"
                                   "  property Item painted: %2\n  %3\n}\n")
                        .arg(page.name(), painted, qml)
                        .toUtf8());
    QCOMPARE(engine.rootObjects().size(), 1);
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    QVERIFY(window && QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->rendererInterface()->graphicsApi(), QSGRendererInterface::Software);

    QQuickItem *background = nullptr;
    QTRY_VERIFY((background = window->property("painted").value<QQuickItem *>()) && background->width() > 0);
    const QColor fill = background->property("color").value<QColor>();
    QVERIFY2(fill.isValid() && !near(fill, page, 40), qPrintable(describe(fill)));
    // A point clear of the control's text and rounded corners: low in its
    // middle for a round one.
    const qreal radius = background->property("radius").toReal();
    const QPointF inside = radius * 2 >= background->height() - 1
                               ? QPointF(background->width() / 2, background->height() - 12)
                               : QPointF(8, background->height() - 8);
    // Popups and drawers slide or grow in: wait until the body stands in the window.
    QTRY_VERIFY(QRectF(0, 0, window->width(), window->height())
                    .contains(background->mapRectToScene(QRectF(0, 0, background->width(), background->height()))));
    QColor shown;
    QTRY_VERIFY2(near(shown = shownAt(background, inside), fill),
                 qPrintable(QStringLiteral("shows %1 where its fill is %2").arg(describe(shown), describe(fill))));
}

void TestSoftwarePaint::killSwitchDialogsHaveBodies_data()
{
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("dialog");
    QTest::addRow("explanation") << QStringLiteral("killSwitchExplain") << QStringLiteral("killSwitchExplainDialog");
    QTest::addRow("confirmation") << QStringLiteral("killSwitchDisableTemporarily")
                                  << QStringLiteral("killSwitchConfirmDialog");
}

// The kill switch's dialogs, opened from the banner: a body between the
// title and the buttons, and the confirmation's filled button in the error
// colour (it was white text on nothing).
void TestSoftwarePaint::killSwitchDialogsHaveBodies()
{
    QFETCH(QString, opener);
    QFETCH(QString, dialog);

    seedKillSwitchBanner();
    click(opener);
    QObject *shown = nullptr;
    QTRY_VERIFY((shown = popup(dialog)) && shown->property("opened").toBool());
    auto *background = shown->property("background").value<QQuickItem *>();
    QVERIFY(background);
    const QColor fill = background->property("color").value<QColor>();
    // Halfway down, inside the left padding: no text there.
    QColor body;
    QTRY_VERIFY2(near(body = shownAt(background, QPointF(10, background->height() / 2)), fill),
                 qPrintable(QStringLiteral("body shows %1, its fill is %2").arg(describe(body), describe(fill))));
    keepPicture(m_rig->window()->grabWindow(), dialog);

    if (dialog != QLatin1String("killSwitchConfirmDialog"))
        return;
    QQuickItem *disable = item(QStringLiteral("killSwitchConfirmDisable"));
    QVERIFY(disable);
    auto *buttonBackground = disable->property("background").value<QQuickItem *>();
    QVERIFY(buttonBackground);
    const QColor error = theme().error;
    QColor button;
    QTRY_VERIFY2(
        near(button = shownAt(buttonBackground, QPointF(4, buttonBackground->height() / 2)), error, 12),
        qPrintable(QStringLiteral("button shows %1, the error colour is %2").arg(describe(button), describe(error))));
}

// The banner's two text buttons read as written, not in capitals, and
// "Disable temporarily" is in the error colour.
void TestSoftwarePaint::killSwitchBannerButtons()
{
    seedKillSwitchBanner();
    const QColor error = theme().error;
    for (const QString &name : {QStringLiteral("killSwitchExplain"), QStringLiteral("killSwitchDisableTemporarily")}) {
        QQuickItem *button = item(name);
        QVERIFY2(button, qPrintable(name));
        const auto font = button->property("font").value<QFont>();
        QVERIFY2(font.capitalization() == QFont::MixedCase, qPrintable(name));
    }
    // Some of the label's pixels are the error colour itself.
    QQuickItem *disable = item(QStringLiteral("killSwitchDisableTemporarily"));
    auto *label = disable->property("contentItem").value<QQuickItem *>();
    QVERIFY(label);
    QTRY_VERIFY(m_rig->settled());
    const QImage image = m_rig->window()->grabWindow();
    const QRect area = label->mapRectToScene(QRectF(0, 0, label->width(), label->height())).toAlignedRect();
    int inError = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (near(image.pixelColor(x, y), error, 24))
                ++inError;
        }
    }
    QVERIFY2(inError >= 20, qPrintable(QString::number(inError)));
}

void TestSoftwarePaint::sheetDimsTheWholeWindow_data()
{
    QTest::addColumn<QString>("language");
    QTest::addRow("left to right") << QStringLiteral("en");
    QTest::addRow("right to left") << QStringLiteral("fa");
}

// A settings sheet dims the whole window, the rail included, and stands
// over the settings page, wherever the mirroring puts that page.
void TestSoftwarePaint::sheetDimsTheWholeWindow()
{
    QFETCH(QString, language);

    m_rig->prefs.setString(LocaleProvider::kLocaleKey, language);
    m_rig->seedSession();
    startApp();
    QTRY_COMPARE(m_rig->gatePage(), QStringLiteral("main"));
    click(QStringLiteral("railDestination3"));
    QTRY_VERIFY(item(QStringLiteral("appSettingsScreen")) && item(QStringLiteral("appSettingsScreen"))->isVisible());
    QQuickItem *rail = item(QStringLiteral("navigationRail"));
    QQuickItem *page = item(QStringLiteral("appSettingsScreen"));
    QVERIFY(rail && page);
    QTRY_VERIFY(m_rig->settled());
    // Beside the rail's destinations, and the window's far margin on the
    // page's side.
    const QPointF inRail(rail->width() / 2, rail->height() - 20);
    const QPointF railSide = rail->mapToScene(inRail);
    const bool railAtLeft = railSide.x() < m_rig->window()->width() / 2;
    QCOMPARE(railAtLeft, language == QLatin1String("en"));
    const QPointF farMargin(railAtLeft ? m_rig->window()->width() - 3 : 3, m_rig->window()->height() / 3);
    const QColor railBefore = shownAt(rail, inRail);
    const QColor marginBefore = shownAt(m_rig->window()->contentItem(), farMargin);

    reveal(item(QStringLiteral("languageRow")));
    click(QStringLiteral("languageRow"));
    QObject *sheet = nullptr;
    QTRY_VERIFY((sheet = popup(QStringLiteral("languagePicker"))) && sheet->property("position").toReal() == 1.0);
    QTRY_VERIFY(m_rig->settled());
    keepPicture(onDisplay(m_rig->window()), QStringLiteral("language-sheet-") + language);

    const QColor railAfter = shownAt(rail, inRail);
    const QColor marginAfter = shownAt(m_rig->window()->contentItem(), farMargin);
    QVERIFY2(railAfter.lightness() < railBefore.lightness() - 20,
             qPrintable(describe(railBefore) + QStringLiteral(" -> ") + describe(railAfter)));
    QVERIFY2(marginAfter.lightness() < marginBefore.lightness() - 20,
             qPrintable(describe(marginBefore) + QStringLiteral(" -> ") + describe(marginAfter)));

    // The sheet's body stands over the page's middle, its own colour.
    QQuickItem *body = nullptr;
    for (QQuickItem *candidate : m_rig->window()->findChildren<QQuickItem *>(QStringLiteral("sheetBody"))) {
        if (candidate->isVisible() && sheet->property("contentItem").value<QQuickItem *>()->isAncestorOf(candidate))
            body = candidate;
    }
    QVERIFY(body);
    const qreal bodyCentre = body->mapToScene(QPointF(body->width() / 2, 0)).x();
    const qreal pageCentre = page->mapToScene(QPointF(page->width() / 2, 0)).x();
    QVERIFY2(qAbs(bodyCentre - pageCentre) <= 1,
             qPrintable(QStringLiteral("%1 vs %2").arg(bodyCentre).arg(pageCentre)));
    QVERIFY(near(shownAt(body, QPointF(6, body->height() - 6)), body->property("color").value<QColor>()));

    // Beside the sheet, at its height, is outside it: a click there closes it.
    QVERIFY(body->mapToScene(QPointF(0, 0)).x() > 30);
    const QPoint beside = body->mapToScene(QPointF(-20, body->height() / 2)).toPoint();
    QTest::mouseClick(m_rig->window(), Qt::LeftButton, {}, beside);
    QTRY_VERIFY(!sheet->property("visible").toBool());
}

// The login form's fields in Farsi: each floating label starts at the
// field's right edge.
void TestSoftwarePaint::farsiFieldLabelsStartAtTheRight()
{
    m_rig->prefs.setString(LocaleProvider::kLocaleKey, QStringLiteral("fa"));
    startApp();
    QTRY_COMPARE(m_rig->gatePage(), QStringLiteral("login"));
    QList<QQuickItem *> labels;
    QTRY_VERIFY((labels.clear(), collectItems(m_rig->window()->contentItem(), QStringLiteral("textFieldLabel"), labels),
                 std::any_of(labels.cbegin(), labels.cend(), [](QQuickItem *label) { return label->isVisible(); })));
    QTRY_VERIFY(m_rig->settled());
    keepPicture(m_rig->window()->grabWindow(), QStringLiteral("login-fa"));
    int checked = 0;
    for (QQuickItem *label : std::as_const(labels)) {
        if (!label->isVisible() || label->width() <= 0)
            continue;
        // The label stands in the field's background, as wide as the field.
        QQuickItem *background = label->parentItem();
        QQuickItem *field = background->parentItem();
        const qreal right = background->width() - (label->x() + label->width());
        QVERIFY2(qAbs(right - ThemeMetrics::kFieldPaddingH) <= 1 && label->x() > background->width() / 2,
                 qPrintable(QStringLiteral("%1 at %2 in a field %3 wide")
                                .arg(label->property("text").toString())
                                .arg(label->x())
                                .arg(background->width())));
        // Nor does it run under a button of the field (a password's eye).
        const QRectF labelArea = label->mapRectToScene(QRectF(0, 0, label->width(), label->height()));
        for (QQuickItem *child : field->childItems()) {
            if (child->isVisible() && child->inherits("QQuickAbstractButton")) {
                QVERIFY2(!labelArea.intersects(child->mapRectToScene(QRectF(0, 0, child->width(), child->height()))),
                         qPrintable(label->property("text").toString()));
            }
        }
        ++checked;
    }
    QVERIFY(checked >= 2);
}

// Presses a row of the settings page and holds it while its ripple grows:
// only the row changes on screen (Material's ripple was drawn at the
// window's top-left corner). Once let go and left, the window looks as it
// did before.
void TestSoftwarePaint::pressedRowPaintsOnlyItself_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addRow("wide") << QSize(1000, 640);
    QTest::addRow("narrow") << QSize(400, 760);
}

void TestSoftwarePaint::pressedRowPaintsOnlyItself()
{
    QFETCH(QSize, size);
    m_rig->seedSession();
    startApp();
    QTRY_COMPARE(m_rig->gatePage(), QStringLiteral("main"));
    QObject *main = item(QStringLiteral("mainScreen"));
    QVERIFY(main);
    m_rig->window()->resize(size);
    // The layout the size asks for is built once the resize is over.
    const bool wide = size.width() >= 600;
    QTRY_VERIFY(main->property(wide ? "wideShown" : "narrowShown").toBool());
    QTRY_VERIFY(m_rig->settled());
    QVERIFY(QMetaObject::invokeMethod(main, "select", Q_ARG(QVariant, 3)));
    QTRY_VERIFY(item(QStringLiteral("appSettingsScreen")) && item(QStringLiteral("appSettingsScreen"))->isVisible());
    QPointer<QQuickItem> row = item(QStringLiteral("versionRow"));
    QVERIFY(row);
    reveal(row);
    QTRY_VERIFY(m_rig->settled());

    const QPoint away(m_rig->window()->width() - 2, m_rig->window()->height() - 2);
    QTest::mouseMove(m_rig->window(), away);
    QTest::qWait(600);
    const QImage before = onDisplay(m_rig->window());

    QVERIFY(row);
    const QPoint centre = row->mapToScene(QPointF(row->width() / 3, row->height() / 2)).toPoint();
    QTest::mouseMove(m_rig->window(), centre);
    QTest::mousePress(m_rig->window(), Qt::LeftButton, {}, centre);
    QTest::qWait(400);
    const QImage pressed = onDisplay(m_rig->window());
    QVERIFY(row);
    const QRect rowArea = sceneArea(row);
    QTest::mouseRelease(m_rig->window(), Qt::LeftButton, {}, centre);
    QTest::mouseMove(m_rig->window(), away);
    // The ripple fades within a third of a second.
    QTest::qWait(1200);
    const QImage after = onDisplay(m_rig->window());

    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    // A scroll bar shows while the pointer is over its list, by design.
    const QRect outside = changedArea(before, pressed, QRegion(rowArea) + scrollBarAreas());
    if (!outside.isEmpty())
        keepPicture(pressed, QStringLiteral("row-pressed-") + tag);
    QVERIFY2(outside.isEmpty(), qPrintable(QStringLiteral("changed outside the row: ") + describe(outside)));
    const QRect left = changedArea(before, after, scrollBarAreas());
    if (!left.isEmpty())
        keepPicture(after, QStringLiteral("row-released-") + tag);
    QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("left behind: ") + describe(left)));
}

// Hovers a title-bar button until its tooltip shows: only the button and
// the tooltip change on screen (the button's hover ripple was drawn at the
// window's top-left corner). Once the pointer has left and the tooltip has
// faded, the window looks as it did before.
void TestSoftwarePaint::tooltipLeavesNothingOnceGone()
{
    m_rig->seedSession();
    startApp();
    QTRY_COMPARE(m_rig->gatePage(), QStringLiteral("main"));
    QObject *main = item(QStringLiteral("mainScreen"));
    QVERIFY(main && QMetaObject::invokeMethod(main, "select", Q_ARG(QVariant, 3)));
    QTRY_VERIFY(item(QStringLiteral("logsRow")) && item(QStringLiteral("logsRow"))->isVisible());
    reveal(item(QStringLiteral("logsRow")));
    click(QStringLiteral("logsRow"));
    QTRY_VERIFY(item(QStringLiteral("logsReload")) && item(QStringLiteral("logsReload"))->isVisible());
    QTRY_VERIFY(!item(QStringLiteral("screenStack"))->property("busy").toBool());
    QTRY_VERIFY(m_rig->settled());

    const QPoint away(m_rig->window()->width() / 2, m_rig->window()->height() - 4);
    QTest::mouseMove(m_rig->window(), away);
    QTest::qWait(800);
    const QImage before = onDisplay(m_rig->window());

    QQuickItem *button = item(QStringLiteral("logsReload"));
    QTest::mouseMove(m_rig->window(), button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    // Shown, and its fade-in over.
    QList<QQuickItem *> tips;
    QTRY_VERIFY((tips = shownPopupItems(), !tips.isEmpty()));
    QTest::qWait(700);
    const QImage hovered = onDisplay(m_rig->window());
    QRegion allowed = QRegion(sceneArea(button)) + scrollBarAreas();
    for (QQuickItem *tip : shownPopupItems())
        allowed += sceneArea(tip);
    QTest::mouseMove(m_rig->window(), away);
    QTRY_VERIFY(shownPopupItems().isEmpty());
    QTest::qWait(300);
    const QImage after = onDisplay(m_rig->window());

    const QRect outside = changedArea(before, hovered, allowed);
    if (!outside.isEmpty())
        keepPicture(hovered, QStringLiteral("tooltip-shown"));
    QVERIFY2(outside.isEmpty(),
             qPrintable(QStringLiteral("changed outside the button and its tooltip: ") + describe(outside)));
    const QRect left = changedArea(before, after, scrollBarAreas());
    if (!left.isEmpty())
        keepPicture(after, QStringLiteral("tooltip-gone"));
    QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("left behind: ") + describe(left)));
}

// Where the window's scroll bars stand, shown or not.
QRegion TestSoftwarePaint::scrollBarAreas() const
{
    QRegion areas;
    const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (item->inherits("QQuickScrollBar"))
            areas += sceneArea(item);
        const auto children = item->childItems();
        for (QQuickItem *child : children)
            walk(child);
    };
    walk(m_rig->window()->contentItem());
    return areas;
}

// The popups standing open in the window's overlay (tooltips among them).
QList<QQuickItem *> TestSoftwarePaint::shownPopupItems() const
{
    QList<QQuickItem *> shown;
    const auto children = m_rig->window()->contentItem()->childItems();
    for (QQuickItem *child : children) {
        if (!child->inherits("QQuickOverlay"))
            continue;
        for (QQuickItem *popupItem : child->childItems()) {
            if (popupItem->isVisible() && popupItem->inherits("QQuickPopupItem"))
                shown.append(popupItem);
        }
    }
    return shown;
}

// Scrolls the nearest Flickable around the item so that the item is in view.
void TestSoftwarePaint::reveal(QQuickItem *target)
{
    for (QQuickItem *flick = target->parentItem(); flick; flick = flick->parentItem()) {
        if (!flick->property("contentY").isValid() || !flick->property("contentItem").isValid())
            continue;
        auto *content = flick->property("contentItem").value<QQuickItem *>();
        if (!content || !content->isAncestorOf(target))
            continue;
        const qreal top = target->mapToItem(content, QPointF(0, 0)).y();
        const qreal maxY = qMax<qreal>(0, flick->property("contentHeight").toReal() - flick->height());
        flick->setProperty("contentY", qBound<qreal>(0, top - 40, maxY));
        return;
    }
}

QTEST_MAIN(TestSoftwarePaint)
#include "tst_software_paint.moc"
