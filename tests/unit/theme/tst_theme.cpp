// SPDX-License-Identifier: MIT
#include "RecordingHostPlatform.h"
#include "services/storage/MemoryPreferencesStore.h"
#include "theme/HalvexThemes.h"
#include "theme/Theme.h"
#include "theme/ThemeFont.h"
#include "theme/ThemeProvider.h"
#include "theme/WideLayout.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <memory>

using namespace std::chrono_literals;
using Mode = ThemeProvider::Mode;
using Brightness = HostPlatform::Brightness;

// Lets Brightness travel in a QVariant, which the test data columns and QFETCH need. It has to
// stand at global scope, ahead of those uses.
Q_DECLARE_METATYPE(HostPlatform::Brightness)

namespace {

// What `reg query ... /v AppsUseLightTheme` prints on Windows.
QString regOutput(const QString &valueLine)
{
    // Wraps one value line in the key header, indentation and CRLF line ends, so the parser has to
    // find the value among other text.
    return QStringLiteral("\r\nHKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize\r\n"
                          "    %1\r\n\r\n")
        .arg(valueLine);
}

QColor argb(QRgb value)
{
    // fromRgba keeps the alpha byte; the QColor constructor that takes a QRgb would ignore it and
    // make translucent colours such as 0x1A00E676 opaque.
    return QColor::fromRgba(value);
}

bool sameColor(const QColor &a, const QColor &b)
{
    // Red, green and blue must match exactly at 8 bits. Alpha may differ by one 8-bit step (1/255,
    // about 0.0039) but not by two (about 0.0078).
    return a.rgb() == b.rgb() && qAbs(a.alphaF() - b.alphaF()) < 0.005;
}

} // namespace

// Tests that construct a ThemeProvider themselves declare the store and the fake host first, since
// the provider works on both and they must outlive it. Setting host.brightness plays the part of
// the operating system, and the host's counters show what the provider did with it. The
// application's palette and font are the only state shared between tests.
class TestTheme : public QObject {
    Q_OBJECT

private slots:
    // ---- Registry output -----------------------------------------------------

    void parseAppsUseLightTheme_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<Brightness>("expected");
        // The value says whether apps use the light theme, so 0 means dark and 1 means light.
        QTest::addRow("0x0 dark") << regOutput("AppsUseLightTheme    REG_DWORD    0x0") << Brightness::Dark;
        QTest::addRow("0x1 light") << regOutput("AppsUseLightTheme    REG_DWORD    0x1") << Brightness::Light;
        // Only 0 and 1 have a meaning; another number must not pass for light just because it is
        // not zero.
        QTest::addRow("0x2 unknown") << regOutput("AppsUseLightTheme    REG_DWORD    0x2") << Brightness::Unknown;
        QTest::addRow("no line") << QStringLiteral(
            "ERROR: The system was unable to find the specified registry key or value.\r\n")
                                 << Brightness::Unknown;
        QTest::addRow("empty") << QString() << Brightness::Unknown;
        // Only the app setting counts, not the taskbar's.
        QTest::addRow("other value") << regOutput("SystemUsesLightTheme    REG_DWORD    0x0") << Brightness::Unknown;
        // The name and the data look right here, but the type is text, so the line does not count.
        QTest::addRow("wrong type") << regOutput("AppsUseLightTheme    REG_SZ    0x0") << Brightness::Unknown;
        // The data is compared as a number, not as text: 0x00000001 is 1.
        QTest::addRow("padded hex") << regOutput("AppsUseLightTheme    REG_DWORD    0x00000001") << Brightness::Light;
        // Tabs separate the fields as well as spaces do, and neither the key header nor a line end
        // is required.
        QTest::addRow("tabs") << QStringLiteral("AppsUseLightTheme\tREG_DWORD\t0x0") << Brightness::Dark;
        // 0xffffffff does not fit a signed 32-bit integer; it must end up as unknown like other
        // values outside 0 and 1.
        QTest::addRow("large value") << regOutput("AppsUseLightTheme    REG_DWORD    0xffffffff")
                                     << Brightness::Unknown;
    }

    void parseAppsUseLightTheme()
    {
        QFETCH(QString, output);
        QFETCH(Brightness, expected);
        QCOMPARE(ThemeProvider::parseAppsUseLightTheme(output), expected);
    }

    // ---- The stored choice ---------------------------------------------------

    void loadReadsStoredChoice_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<Mode>("expected");
        QTest::addRow("light") << QVariant(QStringLiteral("light")) << Mode::Light;
        QTest::addRow("dark") << QVariant(QStringLiteral("dark")) << Mode::Dark;
        // An invalid QVariant stands for a key that is not there; the test then stores nothing.
        QTest::addRow("absent") << QVariant() << Mode::System;
        QTest::addRow("unknown text") << QVariant(QStringLiteral("sepia")) << Mode::System;
        // A stored value that is not text falls back to System, just as unknown text does.
        QTest::addRow("wrong kind") << QVariant(7) << Mode::System;
    }

    void loadReadsStoredChoice()
    {
        QFETCH(QVariant, stored);
        QFETCH(Mode, expected);
        MemoryPreferencesStore store;
        if (stored.isValid())
            store.setValue(ThemeProvider::kThemeModeKey, stored);
        RecordingHostPlatform host;
        ThemeProvider provider(store, host);
        // mode() is the user's choice, not the outcome, so System is expected here whatever
        // brightness the host reports.
        QCOMPARE(provider.mode(), expected);
    }

    // Guards against "system" being stored as a value: it must remove the
    // key so the next start follows the operating system.
    void setModeStoresChoice_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QVariant>("stored");
        QTest::addRow("light") << Mode::Light << QVariant(QStringLiteral("light"));
        QTest::addRow("dark") << Mode::Dark << QVariant(QStringLiteral("dark"));
        // The invalid QVariant means that the key must be gone afterwards.
        QTest::addRow("system removes the key") << Mode::System << QVariant();
    }

    void setModeStoresChoice()
    {
        QFETCH(Mode, mode);
        QFETCH(QVariant, stored);
        MemoryPreferencesStore store;
        // Starting from a stored "dark" gives the light row something to overwrite and the system
        // row something to remove.
        store.setString(ThemeProvider::kThemeModeKey, QStringLiteral("dark"));
        RecordingHostPlatform host;
        host.brightness = Brightness::Dark;
        ThemeProvider provider(store, host);
        QSignalSpy changed(&provider, &ThemeProvider::changed);

        provider.setMode(mode);
        // One signal is expected in every row, also in the dark one, where the provider has
        // already loaded dark from the store. An early return for an unchanged mode in setMode
        // would break that row.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(provider.mode(), mode);
        QCOMPARE(store.contains(ThemeProvider::kThemeModeKey), stored.isValid());
        if (stored.isValid())
            QCOMPARE(store.value(ThemeProvider::kThemeModeKey), stored);

        // A new start reads the choice back; without the key it follows the system.
        ThemeProvider restarted(store, host);
        QCOMPARE(restarted.mode(), mode);
        // With the choice on System the result comes from the host, which is dark here; an
        // explicit choice is its own result.
        QCOMPARE(restarted.effectiveMode(), mode == Mode::System ? Mode::Dark : mode);
    }

    // ---- Effective mode and title bar -----------------------------------------

    void titleBarFollowsEffectiveMode_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<Brightness>("system");
        QTest::addColumn<Mode>("effective");
        QTest::addColumn<QList<bool>>("calls");
        // With no choice and no known brightness there is nothing to tell the title bar, so the
        // list of calls stays empty and the effective mode remains System.
        QTest::addRow("system, unknown: title bar untouched")
            << QString() << Brightness::Unknown << Mode::System << QList<bool>{};
        // Each entry in the list is the dark flag of one setTitleBarDark call.
        QTest::addRow("system, dark") << QString() << Brightness::Dark << Mode::Dark << QList<bool>{true};
        QTest::addRow("system, light") << QString() << Brightness::Light << Mode::Light << QList<bool>{false};
        QTest::addRow("light choice, dark system") << "light" << Brightness::Dark << Mode::Light << QList<bool>{false};
        QTest::addRow("dark choice, light system") << "dark" << Brightness::Light << Mode::Dark << QList<bool>{true};
        // An explicit choice is enough to set the title bar, even while the system's brightness is
        // unknown.
        QTest::addRow("dark choice, unknown system")
            << "dark" << Brightness::Unknown << Mode::Dark << QList<bool>{true};
    }

    void titleBarFollowsEffectiveMode()
    {
        QFETCH(QString, stored);
        QFETCH(Brightness, system);
        QFETCH(Mode, effective);
        QFETCH(QList<bool>, calls);
        MemoryPreferencesStore store;
        if (!stored.isEmpty())
            store.setString(ThemeProvider::kThemeModeKey, stored);
        RecordingHostPlatform host;
        host.brightness = system;
        ThemeProvider provider(store, host);
        QCOMPARE(provider.systemBrightness(), system);
        QCOMPARE(provider.effectiveMode(), effective);

        QWindow window;
        // Attaching syncs the title bar before it returns: the calls are compared right after,
        // with no event loop in between. Exactly one call is expected, or none in the unknown
        // case.
        provider.attachWindow(&window);
        QCOMPARE(host.titleBarCalls, calls);
        // as_const keeps the range loop from detaching the Qt list.
        for (QWindow *target : std::as_const(host.titleBarWindows))
            QCOMPARE(target, &window);
    }

    // Guards against the title bar following the system instead of the
    // user's choice, and against the choice being overridden by the system.
    void lightChoiceWithDarkSystemKeepsTitleBarLight()
    {
        MemoryPreferencesStore store;
        RecordingHostPlatform host;
        host.brightness = Brightness::Dark;
        // The short interval lets several polls happen within the test; the default would take
        // four seconds for each.
        ThemeProvider provider(store, host, 10ms);
        QWindow window;
        provider.attachWindow(&window);
        // No choice is stored yet, so the dark system decides.
        QCOMPARE(host.titleBarCalls, QList<bool>{true});

        provider.setMode(Mode::Light);
        // setMode syncs the title bar itself rather than leaving it to the next poll.
        QCOMPARE(host.titleBarCalls.last(), false);
        QCOMPARE(provider.effectiveMode(), Mode::Light);
        QVERIFY(!provider.isDark());

        // Later polls of the still-dark system keep setting it light.
        const int before = host.titleBarCalls.size();
        QTRY_VERIFY(host.titleBarCalls.size() >= before + 2);
        // Counting starts at the calls made after the choice; the first entry is the true from
        // attaching and would fail the check.
        for (int i = before; i < host.titleBarCalls.size(); ++i)
            QCOMPARE(host.titleBarCalls.at(i), false);
        QCOMPARE(provider.mode(), Mode::Light);
    }

    // The watcher reads the system again every interval and notifies only on
    // a change; the title bar is synced on every read.
    void watcherNotifiesOnBrightnessChange()
    {
        MemoryPreferencesStore store;
        RecordingHostPlatform host;
        host.brightness = Brightness::Light;
        ThemeProvider provider(store, host, 20ms);
        QCOMPARE(host.reads, 1); // read once at creation
        QWindow window;
        provider.attachWindow(&window);
        // The spy is created after attaching, so it counts only what the brightness changes below
        // cause.
        QSignalSpy changed(&provider, &ThemeProvider::changed);

        host.brightness = Brightness::Dark;
        // Waiting runs the event loop, which lets the poll timer fire and pick up the new value.
        QTRY_COMPARE(provider.systemBrightness(), Brightness::Dark);
        // Several polls may already have passed by now, so a count of exactly 1 also shows that
        // the repeated reads did not notify.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(provider.effectiveMode(), Mode::Dark);
        QVERIFY(provider.isDark());
        QCOMPARE(host.titleBarCalls.last(), true);

        // Unchanged reads: title bar synced again, no notification.
        const int reads = host.reads;
        const int calls = host.titleBarCalls.size();
        QTRY_VERIFY(host.reads >= reads + 2);
        QCOMPARE(changed.count(), 1);
        QVERIFY(host.titleBarCalls.size() > calls);

        // Losing the system's setting is a change too: it notifies, and with no explicit choice
        // the effective mode goes back to System.
        host.brightness = Brightness::Unknown;
        QTRY_COMPARE(changed.count(), 2);
        QCOMPARE(provider.effectiveMode(), Mode::System);
    }

    void watcherUsesFourSecondsByDefault()
    {
        MemoryPreferencesStore store;
        RecordingHostPlatform host;
        ThemeProvider provider(store, host);
        QCOMPARE(ThemeProvider::kDefaultPollInterval, 4000ms);
        QCOMPARE(host.reads, 1);
        // 50 ms is far below the four seconds, so a second read here would mean that the interval
        // passed in is not the one used. The full interval is not waited for.
        QTest::qWait(50);
        QCOMPARE(host.reads, 1);
    }

    // While the system's setting is unknown the toolkit's own palette decides.
    void unknownBrightnessFollowsToolkitPalette()
    {
        MemoryPreferencesStore store;
        RecordingHostPlatform host;
        ThemeProvider provider(store, host);
        // The palette belongs to the whole application, so it is kept here and put back at the end
        // for the tests that follow.
        const QPalette original = QGuiApplication::palette();

        QPalette dark = original;
        // The window colour is the one changed: a grey of 32 out of 255 has to count as dark, and
        // 240 further down as light.
        dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
        QGuiApplication::setPalette(dark);
        QCOMPARE(provider.effectiveMode(), Mode::System);
        QVERIFY(provider.isDark());

        QPalette light = original;
        light.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
        QGuiApplication::setPalette(light);
        // It is still the same provider, so isDark() has to follow the palette of the moment and
        // not one remembered from its creation.
        QVERIFY(!provider.isDark());
        QGuiApplication::setPalette(original);
    }

    // ---- Palettes and component rules ------------------------------------------

    void palettes_data()
    {
        // The role is the name of a property of Theme, looked up as text by the test. The row
        // title is only a label and may differ from it.
        QTest::addColumn<QString>("role");
        QTest::addColumn<QColor>("dark");
        QTest::addColumn<QColor>("light");
        QTest::addRow("primary") << "primary" << argb(0xFF00E676) << argb(0xFF00E676);
        QTest::addRow("onPrimary") << "onPrimary" << argb(0xFF12121F) << argb(0xFFFFFFFF);
        QTest::addRow("secondary") << "secondary" << argb(0xFFFFC107) << argb(0xFFFF8F00);
        QTest::addRow("error") << "error" << argb(0xFFFF5252) << argb(0xFFD32F2F);
        QTest::addRow("surface") << "surface" << argb(0xFF1A1A2E) << argb(0xFFFFFFFF);
        QTest::addRow("onSurface") << "onSurface" << argb(0xFFE8E8EB) << argb(0xFF1A1A2E);
        // The first byte is alpha. The dark value is opaque, while the light one is 0x1A, 26/255
        // or about 10%, so it depends on what lies behind it.
        QTest::addRow("primaryContainer") << "primaryContainer" << argb(0xFF0D2818) << argb(0x1A00E676);
        QTest::addRow("onPrimaryContainer") << "onPrimaryContainer" << argb(0xFF69F0AE) << argb(0xFF00C853);
        // Both are translucent: 0x26 is 38/255, about 15%, and 0x1F is 31/255, about 12%.
        QTest::addRow("secondaryContainer") << "secondaryContainer" << argb(0x26FF8F00) << argb(0x1FFFC107);
        QTest::addRow("onSecondaryContainer") << "onSecondaryContainer" << argb(0xFFFFE082) << argb(0xFFFF8F00);
        QTest::addRow("tertiary") << "tertiary" << argb(0xFF448AFF) << argb(0xFF448AFF);
        // Secondary text and the outline depart from the brand palette
        // (dark 0xFF8E8E9E; outline dark 0xFF3A3A50, light 0xFF8E8E9E) for
        // 4.5:1 and 3:1 contrast (see tests/unit/theme_contrast).
        QTest::addRow("onSurfaceVariant") << "onSurfaceVariant" << argb(0xFFB0B0BE) << argb(0xFF555568);
        QTest::addRow("outline") << "outline" << argb(0xFF78788F) << argb(0xFF7A7A8A);
        QTest::addRow("outlineVariant") << "outlineVariant" << argb(0xFF2A2A3E) << argb(0xFFCCCCD0);
        QTest::addRow("shadow") << "shadow" << argb(0xFF000000) << argb(0x1F000000);
        QTest::addRow("inverseSurface") << "inverseSurface" << argb(0xFFF5F5F7) << argb(0xFF1A1A2E);
        QTest::addRow("onInverseSurface") << "onInverseSurface" << argb(0xFF1A1A2E) << argb(0xFFE8E8EB);
        QTest::addRow("surfaceTint") << "surfaceTint" << argb(0xFF00E676) << argb(0xFF00C853);
        QTest::addRow("windowBackground") << "windowBackground" << argb(0xFF12121F) << argb(0xFFF5F5F7);
        // Component rules.
        QTest::addRow("title bar") << "titleBarBackground" << argb(0xFF12121F) << argb(0xFFF5F5F7);
        QTest::addRow("card") << "cardColor" << argb(0xFF222236) << argb(0xFFFFFFFF);
        // Same values as outlineVariant in both themes.
        QTest::addRow("card border") << "cardBorder" << argb(0xFF2A2A3E) << argb(0xFFCCCCD0);
        QTest::addRow("field fill") << "fieldFill" << argb(0xFF222236) << argb(0xFFF5F5F7);
        // Same values as outline, so a change of the outline for contrast has to be made in these
        // two rows as well.
        QTest::addRow("field enabled border") << "fieldEnabledBorder" << argb(0xFF78788F) << argb(0xFF7A7A8A);
        QTest::addRow("field border") << "fieldBorder" << argb(0xFF78788F) << argb(0xFF7A7A8A);
        // The two themes draw on different roles: the dark value equals outlineVariant, the light
        // one inverseSurface.
        QTest::addRow("snackbar") << "snackbarBackground" << argb(0xFF2A2A3E) << argb(0xFF1A1A2E);
        // In the light theme this is pure white, not the slightly grey onInverseSurface.
        QTest::addRow("snackbar text") << "snackbarForeground" << argb(0xFFE8E8EB) << argb(0xFFFFFFFF);
        // 0x4D is 77/255, about 30% of the primary colour, in both themes.
        QTest::addRow("switch track on") << "switchTrackOn" << argb(0x4D00E676) << argb(0x4D00E676);
        QTest::addRow("switch thumb off") << "switchThumbOff" << argb(0xFFB0B0BE) << argb(0xFF555568);
        QTest::addRow("segment selected") << "segmentSelectedBackground" << argb(0x1F00E676) << argb(0x1F00E676);
        QTest::addRow("navigation") << "navigationBackground" << argb(0xFF12121F) << argb(0xFFF5F5F7);
        QTest::addRow("navigation indicator") << "navigationIndicator" << argb(0x1F00E676) << argb(0x1F00E676);
    }

    // Read through the QML-facing Theme object, so a property wired to the
    // wrong role fails too.
    void palettes()
    {
        QFETCH(QString, role);
        QFETCH(QColor, dark);
        QFETCH(QColor, light);
        MemoryPreferencesStore store;
        RecordingHostPlatform host;
        ThemeProvider provider(store, host);
        Theme theme(provider);
        // With no transition the colours are final as soon as setMode returns; otherwise the reads
        // below would still get the old theme.
        theme.setTransitionDuration(0);

        provider.setMode(Mode::Dark);
        // Looked up by name, so a misspelt role compiles. It gives an invalid colour, which reads
        // as black and fails the comparison with the light value.
        const QColor darkValue = theme.property(qPrintable(role)).value<QColor>();
        QVERIFY2(sameColor(darkValue, dark), qPrintable(darkValue.name(QColor::HexArgb)));
        // The same Theme is switched over rather than a new one built, so its colours must also
        // follow a change after creation.
        provider.setMode(Mode::Light);
        const QColor lightValue = theme.property(qPrintable(role)).value<QColor>();
        QVERIFY2(sameColor(lightValue, light), qPrintable(lightValue.name(QColor::HexArgb)));
    }

    void metrics()
    {
        MemoryPreferencesStore store;
        RecordingHostPlatform host;
        ThemeProvider provider(store, host);
        Theme theme(provider);
        QCOMPARE(theme.fontFamily(), QStringLiteral("Inter"));
        QCOMPARE(theme.cardRadius(), 14.0);
        QCOMPARE(theme.buttonRadius(), 12.0);
        QCOMPARE(theme.fabRadius(), 16.0);
        QCOMPARE(theme.filledButtonPaddingH(), 24.0);
        QCOMPARE(theme.outlinedButtonPaddingH(), 20.0);
        QCOMPARE(theme.fieldFocusedBorderWidth(), 1.5);
        QCOMPARE(theme.titleFontWeight(), 700);
        QCOMPARE(theme.titleLetterSpacing(), -0.3);
        // The default duration; tests that need another one set it on their own Theme.
        QCOMPARE(theme.transitionDuration(), 200);
    }

    // The system's fonts-inter is what the theme asks for; plain Text items
    // get it through the application font.
    void interIsTheApplicationFont()
    {
        // The call installs the font for the application, so it must come before the two checks.
        QVERIFY2(useThemeFont(), "Inter is not installed (package fonts-inter)");
        QCOMPARE(QGuiApplication::font().family(), QStringLiteral("Inter"));
        // QGuiApplication::font() only repeats the family asked for. QFontInfo tells which family
        // was really matched, so a silent substitute is caught here.
        QCOMPARE(QFontInfo(QGuiApplication::font()).family(), QStringLiteral("Inter"));
    }

    // ---- The 200 ms transition -------------------------------------------------

    // Guards against a theme change that jumps: the colours start from the old
    // theme, pass through values of neither, and settle on the new one.
    void transitionBlendsColours()
    {
        MemoryPreferencesStore store;
        RecordingHostPlatform host;
        host.brightness = Brightness::Light;
        ThemeProvider provider(store, host);
        // Created while the provider is already light, the theme starts with the light colours and
        // has nothing to animate.
        Theme theme(provider);
        const ThemeData light = halvexLightTheme();
        const ThemeData dark = halvexDarkTheme();
        QVERIFY(!theme.dark());
        QCOMPARE(theme.windowBackground(), light.windowBackground);

        QSignalSpy colors(&theme, &Theme::colorsChanged);
        QSignalSpy flips(&theme, &Theme::darkChanged);
        provider.setMode(Mode::Dark);
        // dark() tells where the theme is heading and flips at once, while the colours still start
        // from the old theme.
        QVERIFY(theme.dark());
        QCOMPARE(flips.count(), 1);
        QVERIFY(theme.isTransitioning());
        QCOMPARE(theme.windowBackground(), light.windowBackground);

        bool sawBetween = false;
        // The condition is a comma expression: each try first notes whether the colour is between
        // the two themes, and only the second part, the end of the transition, decides whether to
        // stop. The outer parentheses keep the comma from splitting the macro's arguments. The
        // background's red runs from 245 to 18, which leaves plenty of values in between, and 2000
        // ms is ample for a 200 ms transition.
        QTRY_VERIFY_WITH_TIMEOUT((sawBetween = sawBetween
                                               || (theme.windowBackground() != light.windowBackground
                                                   && theme.windowBackground() != dark.windowBackground),
                                  !theme.isTransitioning()),
                                 2000);
        QVERIFY(sawBetween);
        // A jump would give a single signal; at least three show that the colours moved in steps.
        QVERIFY(colors.count() >= 3);
        QCOMPARE(theme.windowBackground(), dark.windowBackground);
        // A second colour shows that the rest of the palette arrives along with the background.
        QCOMPARE(theme.cardColor(), dark.cardColor);
    }

    // Guards against a jump when the theme flips back mid-way: the reverse
    // transition starts from the colours on screen.
    void reversalStartsFromScreen()
    {
        MemoryPreferencesStore store;
        RecordingHostPlatform host;
        ThemeProvider provider(store, host);
        // The mode is set before the Theme exists, so it starts out light without a transition.
        provider.setMode(Mode::Light);
        Theme theme(provider);
        // Twice the default duration makes it easier to turn back while the colours are still on
        // their way.
        theme.setTransitionDuration(400);
        provider.setMode(Mode::Dark);
        // Waits for the first step away from light, so the flip back happens in mid-transition.
        QTRY_VERIFY(theme.windowBackground() != halvexLightTheme().windowBackground);
        const QColor onScreen = theme.windowBackground();
        provider.setMode(Mode::Light);
        const QColor afterFlip = theme.windowBackground();
        // No events run between the two reads, so any difference comes from setMode itself. The
        // 0.02 allows about 5 of 255 levels; starting again from the dark end would put red near
        // 0.07, while light is at about 0.96.
        QVERIFY(qAbs(afterFlip.redF() - onScreen.redF()) < 0.02);
        QVERIFY(qAbs(afterFlip.blueF() - onScreen.blueF()) < 0.02);
        QTRY_VERIFY(!theme.isTransitioning());
        QCOMPARE(theme.windowBackground(), halvexLightTheme().windowBackground);
    }

    // Going from System to Dark changes the choice but not the result when the system is dark.
    // Theme has to compare results, not animate on each change of the provider.
    void sameOutcomeDoesNotAnimate()
    {
        MemoryPreferencesStore store;
        RecordingHostPlatform host;
        host.brightness = Brightness::Dark;
        ThemeProvider provider(store, host);
        Theme theme(provider);
        QVERIFY(theme.dark());
        QSignalSpy colors(&theme, &Theme::colorsChanged);
        provider.setMode(Mode::Dark); // system was dark already
        QVERIFY(!theme.isTransitioning());
        QCOMPARE(colors.count(), 0);
    }

    // ---- Wide layout ------------------------------------------------------------

    void wideLayout_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<bool>("wide");
        QTest::addRow("1000x580: short side under 600") << 1000.0 << 580.0 << false;
        // Both limits are inclusive: a width of 720 or more and a height of 600 or more.
        QTest::addRow("720x600: both limits met") << 720.0 << 600.0 << true;
        QTest::addRow("719x600: too narrow") << 719.0 << 600.0 << false;
        QTest::addRow("720x599: too short") << 720.0 << 599.0 << false;
        // The short side reaches 600, yet the width misses 720; the test is on width and height as
        // they are, not on the longer and shorter side.
        QTest::addRow("600x900: tall but narrow") << 600.0 << 900.0 << false;
        QTest::addRow("1280x800: desktop") << 1280.0 << 800.0 << true;
        // The width is not rounded first, or 719.5 would become 720 and pass.
        QTest::addRow("719.5x800: fraction below") << 719.5 << 800.0 << false;
    }

    void wideLayout()
    {
        QFETCH(qreal, width);
        QFETCH(qreal, height);
        QFETCH(bool, wide);
        QCOMPARE(isWideLayout(width, height), wide);
        MemoryPreferencesStore store;
        RecordingHostPlatform host;
        ThemeProvider provider(store, host);
        Theme theme(provider);
        // QML reaches the rule through this method, so it must agree with the free function in
        // every row.
        QCOMPARE(theme.isWideLayout(width, height), wide);
    }

    // ---- QML singletons -----------------------------------------------------------

    // The root's provider is the one QML sees, through both singletons.
    void qmlSeesAttachedProvider()
    {
        MemoryPreferencesStore store;
        RecordingHostPlatform host;
        ThemeProvider provider(store, host);
        provider.setMode(Mode::Light);
        QQmlEngine engine;
        // Lets "import Halvex" find the module in the resources built into the program.
        engine.addImportPath(QStringLiteral("qrc:/"));
        // Must come before the component is created: an engine without an attached provider gets
        // one of its own, and QML would then not see the mode set above.
        ThemeProvider::attach(&engine, &provider);

        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import Halvex
            QtObject {
                property bool dark: Theme.dark
                property color background: Theme.windowBackground
                property bool wide: Theme.isWideLayout(720, 600)
                property int mode: ThemeProvider.mode
                function choose() { ThemeProvider.mode = ThemeProvider.Dark }
            })",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("dark").toBool(), false);
        QCOMPARE(object->property("wide").toBool(), true);
        QCOMPARE(object->property("background").value<QColor>(), halvexLightTheme().windowBackground);

        // Writes the mode from the QML side. The checks below follow it to the C++ provider, into
        // the store and back through the bindings.
        QMetaObject::invokeMethod(object.get(), "choose");
        QCOMPARE(provider.mode(), Mode::Dark);
        QCOMPARE(store.string(ThemeProvider::kThemeModeKey), QStringLiteral("dark"));
        // Only the flag and the mode are read again; the background is still at the start of its
        // transition and not yet dark.
        QCOMPARE(object->property("dark").toBool(), true);
        QCOMPARE(object->property("mode").toInt(), int(Mode::Dark));
    }

    // Guards against a process-wide fallback: an engine without a root gets
    // its own provider, owned by C++, and the Theme of that engine follows it.
    void standaloneProviderPerEngine()
    {
        QQmlEngine first;
        QQmlEngine second;
        // Called directly, the way the engine does when QML first uses the singleton.
        ThemeProvider *a = ThemeProvider::create(&first, &first);
        ThemeProvider *b = ThemeProvider::create(&second, &second);
        QVERIFY(a && b && a != b);
        // Asking again for the same engine gives the same object, so everything in one engine
        // shares one provider.
        QCOMPARE(ThemeProvider::create(&first, &first), a);
        QCOMPARE(ThemeProvider::fromEngine(&first), a);
        // With C++ ownership the JavaScript garbage collector does not delete the provider.
        QCOMPARE(QJSEngine::objectOwnership(a), QJSEngine::CppOwnership);

        // Held by the test and declared after the engines, so it is destroyed before the
        // provider's engine.
        std::unique_ptr<Theme> theme(Theme::create(&first, &first));
        theme->setTransitionDuration(0);
        // Both modes are set explicitly, so the result does not depend on the brightness of the
        // machine running the test.
        a->setMode(Mode::Dark);
        QVERIFY(theme->dark());
        a->setMode(Mode::Light);
        QVERIFY(!theme->dark());
    }

    void destroyedProviderDetaches()
    {
        QQmlEngine engine;
        MemoryPreferencesStore store;
        RecordingHostPlatform host;
        // Kept on the heap so that it can be destroyed while the engine is still alive.
        auto provider = std::make_unique<ThemeProvider>(store, host);
        ThemeProvider::attach(&engine, provider.get());
        QCOMPARE(ThemeProvider::fromEngine(&engine), provider.get());
        provider.reset();
        // The lookup has to give null, not a dangling pointer. Unlike create, fromEngine does not
        // make a replacement.
        QCOMPARE(ThemeProvider::fromEngine(&engine), nullptr);
    }
};

// Creates the application object that windows, palettes and fonts need, then runs every test in
// this one process.
QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
