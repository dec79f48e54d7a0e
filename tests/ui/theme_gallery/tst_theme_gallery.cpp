// SPDX-License-Identifier: MIT
#include "services/storage/MemoryPreferencesStore.h"
#include "theme/CountryFlag.h"
#include "theme/HalvexThemes.h"
#include "theme/LocaleFlag.h"
#include "theme/LogoMark.h"
#include "theme/ThemeProvider.h"
#include "support/InstantTheme.h"
#include "unit/theme/RecordingHostPlatform.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

// Where the pictures go: HALVEX_GALLERY_DIR, else a folder under the temp dir.
QString galleryDir()
{
    const QString configured = qEnvironmentVariable("HALVEX_GALLERY_DIR");
    return configured.isEmpty() ? QDir::temp().filePath(QStringLiteral("halvex-gallery")) : configured;
}

// Compares red, green and blue separately, bounds included, and ignores alpha. With 8 as tolerance
// an expected green of 230 accepts 222 to 238.
bool near(const QColor &actual, const QColor &expected, int tolerance)
{
    return qAbs(actual.red() - expected.red()) <= tolerance && qAbs(actual.green() - expected.green()) <= tolerance
           && qAbs(actual.blue() - expected.blue()) <= tolerance;
}

// The colour of the window image at the centre of item, nudged by offset.
QColor colourAt(const QImage &image, QQuickItem *item, QPointF offset = {})
{
    // Scene positions are in logical pixels and the grabbed image is in device pixels, so the
    // point is scaled by the image's ratio. At ratio 2 a centre of (100, 50) is read at pixel
    // (200, 100).
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)) + offset;
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(int(centre.x() * ratio), int(centre.y() * ratio));
}

// The first item of type T under root (a depth-first walk of the visual
// tree, which also reaches the items that Repeaters create).
template<typename T>
T *findItem(QQuickItem *root, auto predicate)
{
    // The root itself is tried before its children. If nothing matches the result is null, so
    // callers check it before use.
    if (auto *match = qobject_cast<T *>(root); match && predicate(match))
        return match;
    for (QQuickItem *child : root->childItems()) {
        if (T *found = findItem<T>(child, predicate))
            return found;
    }
    return nullptr;
}

} // namespace

// One test runs once per theme: it loads the gallery window, switches to the theme under test,
// grabs a picture, saves it and then samples single pixels of known items in that same picture.
class TestThemeGallery : public QObject {
    Q_OBJECT

private slots:
    void rendersBothThemes_data()
    {
        QTest::addColumn<ThemeProvider::Mode>("mode");
        QTest::addColumn<QString>("name");
        QTest::addRow("light") << ThemeProvider::Mode::Light << "light";
        QTest::addRow("dark") << ThemeProvider::Mode::Dark << "dark";
    }

    // Guards against a window that ignores the theme (background, the 200 ms
    // transition never settling) and painted items that do not reach the
    // screen; leaves the pictures for people to look at.
    void rendersBothThemes()
    {
        QFETCH(ThemeProvider::Mode, mode);
        QFETCH(QString, name);

        // The store, host and provider come before the engine and are therefore destroyed after
        // it, so the loaded QML never outlives the provider it was given.
        MemoryPreferencesStore store;
        RecordingHostPlatform host;
        ThemeProvider provider(store, host);
        // Starts in the opposite mode, so that the later setMode(mode) is a real change. For the
        // light row the provider goes from dark to light; starting in light would test no switch
        // at all.
        provider.setMode(mode == ThemeProvider::Mode::Light ? ThemeProvider::Mode::Dark : ThemeProvider::Mode::Light);
        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        // Attached before loading, as the QML reads the theme while its items are being created.
        ThemeProvider::attach(&engine, &provider);
        engine.load(QUrl(QStringLiteral("qrc:/Halvex/ThemeGallery.qml")));
        // A QML file that fails to load leaves no root object, so this catches the failure before
        // constFirst() is called.
        QCOMPARE(engine.rootObjects().size(), 1);
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(makeThemeChangesInstant(engine));

        // The window registered itself for title-bar colouring.
        QVERIFY(!host.titleBarWindows.isEmpty());
        QCOMPARE(host.titleBarWindows.last(), window);

        provider.setMode(mode);
        QCOMPARE(host.titleBarCalls.last(), mode == ThemeProvider::Mode::Dark);
        const ThemeData expected = mode == ThemeProvider::Mode::Dark ? halvexDarkTheme() : halvexLightTheme();
        QImage image;
        // The comma expression grabs a new picture on each poll and tests a background pixel near
        // the left edge. The picture that finally passes stays in image and serves the file and
        // all the samples below.
        QTRY_VERIFY_WITH_TIMEOUT(
            (image = window->grabWindow(), near(image.pixelColor(4, image.height() / 2), expected.windowBackground, 1)),
            3000);

        QVERIFY(QDir().mkpath(galleryDir()));
        const QString file = QDir(galleryDir()).filePath(QStringLiteral("theme-gallery-%1.png").arg(name));
        QVERIFY(image.save(file));
        qInfo().noquote() << "gallery:" << file;

        // The side of 128 picks out one particular logo, large enough for the offset of 9.5 used
        // below to land on another part of the mark.
        auto *logo = findItem<LogoMark>(window->contentItem(), [](LogoMark *item) { return item->side() == 128; });
        QVERIFY(logo);
        QVERIFY(near(colourAt(image, logo), QColor(0x00, 0xE6, 0x76), 8));
        QVERIFY(near(colourAt(image, logo, QPointF(-9.5, 0)), QColor(0x1A, 0x1A, 0x2E), 8));

        auto *ru =
            findItem<LocaleFlag>(window->contentItem(), [](LocaleFlag *item) { return item->languageCode() == "ru"; });
        QVERIFY(ru);
        QVERIFY(near(colourAt(image, ru), QColor(0x00, 0x39, 0xA6), 8));

        auto *germany =
            findItem<CountryFlag>(window->contentItem(), [](CountryFlag *item) { return item->code() == "DE"; });
        QVERIFY(germany && germany->known());
        QVERIFY(near(colourAt(image, germany), QColor(0xDD, 0x00, 0x00), 40));
        auto *unknown =
            findItem<CountryFlag>(window->contentItem(), [](CountryFlag *item) { return item->code() == "XX"; });
        QVERIFY(unknown && !unknown->known());
        // An unknown code is drawn in a colour of the theme, so the expected value differs between
        // the two rows, unlike the fixed flag colours above.
        QVERIFY(near(colourAt(image, unknown), expected.outlineVariant, 8));
    }
};

QTEST_MAIN(TestThemeGallery)
#include "tst_theme_gallery.moc"
