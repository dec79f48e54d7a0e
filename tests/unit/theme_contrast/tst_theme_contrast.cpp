// SPDX-License-Identifier: MIT
// Every text colour the screens draw, on every ground they draw it on, in
// both themes, against WCAG 2.1 AA: 4.5:1 for text, 3:1 for large text
// (24 px, or 18.66 px bold) and for the boundaries and states of controls.
// The colours are read through the QML-facing Theme, so a property wired
// to the wrong role fails too. Each row names where the pair is drawn; a
// translucent ground is laid over the opaque one below it, as the scene
// graph blends it.
//
// Not here, with their reasons:
//  - disabled controls (text at 38 % of onSurface): WCAG exempts inactive
//    components;
//  - the transient pressed tints (a key or row while it is held down);
//  - text over the camera picture in the QR scanner, which sits on its own
//    dark veil with a shadow whatever the theme.
#include "services/storage/MemoryPreferencesStore.h"
#include "support/FakeHostPlatform.h"
#include "theme/ColorContrast.h"
#include "theme/Theme.h"
#include "theme/ThemeProvider.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QTest>

namespace {

// Material's ripple colour of each theme: what a hovered ItemDelegate row
// (Account, Settings) and drop-down row lays over its ground. The software
// scene graph's fallback draws it at 60 %, so the full colour is the
// harder case.
const QRgb kLightRipple = 0x10000000;
const QRgb kDarkRipple = 0x20FFFFFF;
// The billing screens' orange fill (BillingTones.orange), under its text.
const QRgb kBillingOrange = 0xFFFB8C00;

struct Row {
    const char *where;
    const char *color;   // a Theme colour, "role@alpha" or "#rrggbb@alpha"
    QStringList grounds; // top first; the last is opaque
    qreal minimum = ColorContrast::kText;
    qreal opacity = 1.0; // the text item's own opacity
};

} // namespace

class TestThemeContrast : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void text_data();
    void text() { check(); }
    void controls_data();
    void controls() { check(); }

private:
    void addRows(const QList<Row> &rows);
    void check();
    QColor resolve(const QString &spec);

    MemoryPreferencesStore m_store;
    FakeHostPlatform m_host;
    std::unique_ptr<ThemeProvider> m_provider;
    std::unique_ptr<Theme> m_theme;
};

void TestThemeContrast::initTestCase()
{
    m_provider = std::make_unique<ThemeProvider>(m_store, m_host);
    m_theme = std::make_unique<Theme>(*m_provider);
    m_theme->setTransitionDuration(0);
}

void TestThemeContrast::addRows(const QList<Row> &rows)
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("color");
    QTest::addColumn<QStringList>("grounds");
    QTest::addColumn<qreal>("minimum");
    QTest::addColumn<qreal>("opacity");
    for (const bool dark : {false, true}) {
        for (const Row &row : rows)
            QTest::addRow("%s: %s", dark ? "dark" : "light", row.where)
                << dark << QString::fromLatin1(row.color) << row.grounds << row.minimum << row.opacity;
    }
}

// One colour of a row: a Theme property, "ripple", or "#rrggbb", each
// optionally "@alpha" (what QML's Qt.rgba(c.r, c.g, c.b, alpha) draws).
QColor TestThemeContrast::resolve(const QString &spec)
{
    const QStringList parts = spec.split(QLatin1Char('@'));
    const QString name = parts.first();
    QColor color;
    if (name == QLatin1String("ripple"))
        color = QColor::fromRgba(m_theme->dark() ? kDarkRipple : kLightRipple);
    else if (name == QLatin1String("billingOrange"))
        color = QColor::fromRgba(kBillingOrange);
    else if (name.startsWith(QLatin1Char('#')))
        color = QColor(name);
    else
        color = m_theme->property(qPrintable(name)).value<QColor>();
    if (!color.isValid())
        return color;
    if (parts.size() > 1)
        color.setAlphaF(parts.at(1).toFloat());
    return color;
}

void TestThemeContrast::check()
{
    QFETCH(bool, dark);
    QFETCH(QString, color);
    QFETCH(QStringList, grounds);
    QFETCH(qreal, minimum);
    QFETCH(qreal, opacity);
    m_provider->setMode(dark ? ThemeProvider::Mode::Dark : ThemeProvider::Mode::Light);
    QCOMPARE(m_theme->dark(), dark);

    QVERIFY(!grounds.isEmpty());
    QColor ground = resolve(grounds.constLast());
    QVERIFY2(ground.isValid(), qPrintable(grounds.constLast()));
    QVERIFY2(ground.alpha() == 255, qPrintable(grounds.constLast() + QStringLiteral(" is not opaque")));
    for (qsizetype i = grounds.size() - 2; i >= 0; --i) {
        const QColor layer = resolve(grounds.at(i));
        QVERIFY2(layer.isValid(), qPrintable(grounds.at(i)));
        ground = ColorContrast::over(layer, ground);
    }
    const QColor ink = resolve(color);
    QVERIFY2(ink.isValid(), qPrintable(color));
    const QColor shown = ColorContrast::over(ColorContrast::faded(ink, opacity), ground);
    const qreal ratio = ColorContrast::ratio(shown, ground);
    // The table for the record: "light: <where> <text> <ground> <ratio>".
    qInfo().noquote() << QStringLiteral("RATIO %1 | %2 on %3 | %4 | %5")
                             .arg(QString::fromLatin1(QTest::currentDataTag()), shown.name(), ground.name(),
                                  QString::number(ratio, 'f', 2), QString::number(minimum, 'f', 1));
    QVERIFY2(ratio >= minimum, qPrintable(QStringLiteral("%1 on %2: %3, below %4")
                                              .arg(shown.name(), ground.name(), QString::number(ratio, 'f', 2),
                                                   QString::number(minimum, 'f', 1))));
}

void TestThemeContrast::text_data()
{
    const qreal large = ColorContrast::kLargeText;
    const QStringList window{"windowBackground"};
    const QStringList card{"cardColor"};
    const QStringList field{"fieldFill"};
    const QStringList sheet{"cardColor"}; // bottom sheets and cards share the card colour
    addRows({
        // Body text and secondary text on the page, cards, fields and dialogs
        // (Material draws dialogs and menus in the window colour).
        {"body text on the page", "onSurface", window},
        {"body text on a card", "onSurface", card},
        {"body text in a field", "onSurface", field},
        {"secondary text on the page", "onSurfaceVariant", window},
        {"secondary text on a card", "onSurfaceVariant", card},
        {"secondary text in a field (labels, placeholders)", "onSurfaceVariant", field},
        {"secondary text on a hovered row", "onSurfaceVariant", {"ripple", "cardColor"}},
        {"body text on a hovered row", "onSurface", {"ripple", "cardColor"}},
        {"secondary text on a hovered page row", "onSurfaceVariant", {"ripple", "windowBackground"}},
        {"title bar", "titleBarForeground", {"titleBarBackground"}},
        {"snackbar", "snackbarForeground", {"snackbarBackground"}},
        // The primary as text: plan and usage chips, licences, help texts,
        // the speed, the focused field's label, links and text buttons.
        {"primary text on the page", "primaryText", window},
        {"primary text on a card", "primaryText", card},
        {"primary text in a focused field's label", "primaryText", field},
        {"primary chip (plan, unlimited, ticket open)", "primaryText", {"primary@0.12", "cardColor"}},
        {"primary chip on the page", "primaryText", {"primary@0.12", "windowBackground"}},
        {"announcement (info) title", "primaryText", {"primary@0.10", "windowBackground"}},
        {"announcement (info) body, at 90 %", "primaryText", {"primary@0.10", "windowBackground"}, 4.5, 0.9},
        {"text button on the page", "textButtonForeground", window},
        {"text button on a card", "textButtonForeground", card},
        {"text button hovered", "textButtonForeground", {"textButtonForeground@0.08", "cardColor"}},
        {"outlined button", "outlinedButtonForeground", window},
        {"outlined button on a card", "outlinedButtonForeground", card},
        {"filled button label", "filledButtonForeground", {"filledButtonBackground"}},
        {"filled button label hovered",
         "filledButtonForeground",
         {"filledButtonForeground@0.08", "filledButtonBackground"}},
        {"login button label hovered", "filledButtonForeground", {"#ffffff@0.08", "filledButtonBackground"}},
        {"Material accent text (chosen drop-down row)", "primaryText", window},
        // Navigation and segments.
        {"selected rail/bar label", "navigationSelected", {"navigationIndicator", "navigationBackground"}},
        {"unselected rail/bar label", "navigationUnselected", {"navigationBackground"}},
        {"selected segment", "segmentSelectedForeground", {"segmentSelectedBackground", "cardColor"}},
        {"selected segment on the page",
         "segmentSelectedForeground",
         {"segmentSelectedBackground", "windowBackground"}},
        {"unselected segment", "segmentForeground", card},
        {"login segment selected", "primaryText", {"surface"}},
        {"login segment unselected", "onSurfaceVariant", {"onSurface@0.06", "windowBackground"}},
        // Errors.
        {"error text on the page", "errorText", window},
        {"error text on a card", "errorText", card},
        {"error text in a field", "errorText", field},
        {"sign out, on its hovered row", "errorText", {"ripple", "cardColor"}},
        {"login error banner", "errorText", {"error@0.12", "windowBackground"}},
        {"error banner (trial ended, sign-up)", "errorText", {"error@0.14", "windowBackground"}},
        {"error banner text button", "textButtonForeground", {"error@0.14", "windowBackground"}},
        {"status strip, failed", "onSurface", {"error@0.16", "windowBackground"}},
        {"status strip, connecting", "onSurface", {"stateFair@0.12", "windowBackground"}},
        {"kill switch banner", "onSurface", {"stateFair@0.12", "windowBackground"}},
        {"kill switch banner error button", "errorText", {"stateFair@0.12", "windowBackground"}},
        {"badge and policy error", "onError", {"errorFill"}},
        // Material labels its highlighted buttons in white.
        {"highlighted button (kill switch off)", "#ffffff", {"errorFill"}},
        {"highlighted button (lock retry)", "#ffffff", {"primaryFill"}},
        {"blocked verdict chip", "errorText", {"error@0.08", "cardColor"}},
        // State colours as text.
        {"connected (status line, trust card)", "stateGoodText", window},
        {"connecting (status line)", "stateFairText", window},
        {"trust card good value", "stateGoodText", card},
        {"trust card slow value", "stateFairText", card},
        {"good ping chip", "stateGoodText", {"stateGood@0.1", "cardColor"}},
        {"fair ping chip", "stateFairText", {"stateFair@0.1", "cardColor"}},
        {"poor ping chip", "statePoorText", {"statePoor@0.1", "cardColor"}},
        {"tunnel verdict chip", "stateGoodText", {"stateGood@0.08", "cardColor"}},
        {"recommended, on the chosen Auto card", "stateGoodText", {"stateGood@0.06", "cardColor"}},
        {"text on a chosen country card", "onSurfaceVariant", {"stateGood@0.08", "cardColor"}},
        {"location chip action", "primaryText", card},
        {"invite chip", "primaryText", {"#00c853@0.1", "windowBackground"}},
        // Containers.
        {"done speed-test step", "onPrimaryContainerText", {"primaryContainer", "cardColor"}},
        {"active speed-test step", "filledButtonForeground", {"filledButtonBackground"}},
        {"unread ticket mark", "onPrimaryContainerText", {"primaryContainer", "cardColor"}},
        {"own message", "onPrimaryContainerText", {"primaryContainer", "windowBackground"}},
        {"support's message", "onSecondaryContainerText", {"secondaryContainer", "windowBackground"}},
        {"system message", "onSurfaceVariant", {"fieldFill"}},
        {"server badge, attach button", "onSecondaryContainerText", {"secondaryContainer", "cardColor"}},
        {"best speed-test row", "onSecondaryContainerText", {"stateFair@0.18", "cardColor"}},
        {"ticket resolved chip", "secondaryText", {"secondary@0.12", "cardColor"}},
        {"ticket pending chip", "tertiaryText", {"tertiary@0.12", "cardColor"}},
        {"ticket closed chip", "onSurfaceVariant", {"onSurfaceVariant@0.12", "cardColor"}},
        {"tunnel action chip", "onSurface", {"primaryContainer", "cardColor"}},
        {"block action chip", "onSurface", {"error@0.2", "cardColor"}},
        {"bypass action chip", "onSurface", {"tertiary@0.2", "cardColor"}},
        {"other action chip", "onSurface", {"outlineVariant", "cardColor"}},
        {"update banner", "onSurfaceVariant", {"primary@0.12", "windowBackground"}},
        {"login hero", "onSurfaceVariant", {"primary@0.16", "windowBackground"}},
        {"hovered sign-in method", "onSurface", {"primary@0.06", "cardColor"}},
        {"hovered wizard choice", "onSurfaceVariant", {"primary@0.05", "windowBackground"}},
        // Banners and warnings.
        {"amber banner (trial, subscription, warning)",
         "amberBannerText",
         {"amberBannerBackground", "windowBackground"}},
        {"amber announcement body, at 90 %",
         "amberBannerText",
         {"amberBannerBackground", "windowBackground"},
         4.5,
         0.9},
        {"amber banner text button", "textButtonForeground", {"amberBannerBackground", "windowBackground"}},
        {"success announcement", "successBannerText", {"successBannerBackground", "windowBackground"}},
        {"success announcement body, at 90 %",
         "successBannerText",
         {"successBannerBackground", "windowBackground"},
         4.5,
         0.9},
        {"usage warning, end date, payment status", "warningText", card},
        {"subscription ending note", "warningText", {"billingOrange@0.12", "cardColor"}},
        // Large text: the measured speed (44 px bold).
        {"speed-test rate (large)", "primaryText", card, large},
    });
}

void TestThemeContrast::controls_data()
{
    const qreal minimum = ColorContrast::kNonText;
    addRows({
        {"field border against the page", "fieldEnabledBorder", {"windowBackground"}, minimum},
        {"field border against a card", "fieldEnabledBorder", {"cardColor"}, minimum},
        {"field border against its fill", "fieldEnabledBorder", {"fieldFill"}, minimum},
        {"outlined button border", "outlinedButtonBorder", {"windowBackground"}, minimum},
        {"outlined button border on a card", "outlinedButtonBorder", {"cardColor"}, minimum},
        {"segmented group outline", "outline", {"cardColor"}, minimum},
        {"segmented group outline on the page", "outline", {"windowBackground"}, minimum},
        {"PIN dot, empty", "outline", {"windowBackground"}, minimum},
        {"filled button against the page", "filledButtonBackground", {"windowBackground"}, minimum},
        {"filled button against a card", "filledButtonBackground", {"cardColor"}, minimum},
        {"highlighted button against the page", "primaryFill", {"windowBackground"}, minimum},
        {"error button against the page", "errorFill", {"windowBackground"}, minimum},
        {"switch thumb on, against its track", "switchThumbOn", {"switchTrackOn", "cardColor"}, minimum},
        {"switch thumb off, against its track", "switchThumbOff", {"switchTrackOff"}, minimum},
        {"switch thumb off, against a card", "switchThumbOff", {"cardColor"}, minimum},
        {"focus ring on the page", "focusRing", {"windowBackground"}, minimum},
        {"focus ring on a card", "focusRing", {"cardColor"}, minimum},
        {"focus ring on a field", "focusRing", {"fieldFill"}, minimum},
        {"focused field border", "fieldFocusedBorder", {"fieldFill"}, minimum},
        {"check box, Material accent", "primaryText", {"cardColor"}, minimum},
    });
}

QTEST_MAIN(TestThemeContrast)
#include "tst_theme_contrast.moc"
