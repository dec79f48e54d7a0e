// SPDX-License-Identifier: MIT
// The WCAG 2.1 contrast arithmetic the theme's contrast test relies on,
// against ratios known from the definition and from common checkers.
#include "theme/ColorContrast.h"

#include <QTest>

// Checks colour arithmetic in four steps that build on each other: luminance of one colour,
// contrast ratio of two, mixing a translucent colour over a ground, and scaling a colour's alpha.
// The first three are tables whose slots allow a small tolerance, since the expected values are
// rounded, and print the computed value on failure. The last test chains fading, mixing and the
// ratio.
class TestColorContrast : public QObject {
    Q_OBJECT

private slots:
    void luminance_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<qreal>("expected");
        QTest::addRow("black") << QColor(Qt::black) << 0.0;
        // The three weights below add up to 1, so white reaches 1.0, and a grey's luminance is
        // simply the linear value of one of its channels.
        QTest::addRow("white") << QColor(Qt::white) << 1.0;
        // The channel weights: green counts most, blue least.
        QTest::addRow("red") << QColor(255, 0, 0) << 0.2126;
        QTest::addRow("green") << QColor(0, 255, 0) << 0.7152;
        QTest::addRow("blue") << QColor(0, 0, 255) << 0.0722;
        // Below the sRGB knee (0.04045) a channel is linear: 10/255/12.92.
        QTest::addRow("dark grey, linear part") << QColor(10, 10, 10) << 0.0030353;
        // Mid grey is far darker than half in linear light.
        QTest::addRow("mid grey") << QColor(128, 128, 128) << 0.2158605;
    }

    void luminance()
    {
        QFETCH(QColor, color);
        QFETCH(qreal, expected);
        // The tolerance is tighter than the seven decimals printed on failure, so a near miss can
        // be read from the message.
        QVERIFY2(qAbs(ColorContrast::relativeLuminance(color) - expected) < 1e-5,
                 qPrintable(QString::number(ColorContrast::relativeLuminance(color), 'f', 7)));
    }

    void ratio_data()
    {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<qreal>("expected");
        // The ratio is (lighter + 0.05) / (darker + 0.05), here 1.05 / 0.05 = 21, the highest
        // possible. White on pure red gives 1.05 / 0.2626 = 3.998.
        QTest::addRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::addRow("same colour") << QColor(0x33, 0x66, 0x99) << QColor(0x33, 0x66, 0x99) << 1.0;
        // The classic just-below-AA grey.
        QTest::addRow("#777 on white") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.478;
        // One step per channel darker than #777 moves the ratio from 4.478 to 4.542, across the AA
        // limit of 4.5 for normal text.
        QTest::addRow("#767676 on white, just AA") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.542;
        QTest::addRow("#595959 on white, AAA") << QColor(0x59, 0x59, 0x59) << QColor(Qt::white) << 7.0;
        QTest::addRow("white on pure red") << QColor(Qt::white) << QColor(255, 0, 0) << 3.998;
        QTest::addRow("white on pure blue") << QColor(Qt::white) << QColor(0, 0, 255) << 8.592;
        QTest::addRow("brand green on white") << QColor(0x00, 0xE6, 0x76) << QColor(Qt::white) << 1.669;
        // Order does not matter.
        QTest::addRow("white on #777") << QColor(Qt::white) << QColor(0x77, 0x77, 0x77) << 4.478;
    }

    void ratio()
    {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(qreal, expected);
        const qreal ratio = ColorContrast::ratio(a, b);
        // A tolerance of 0.005 is far smaller than the gap of 0.064 between the two greys around
        // the AA limit, so they can't be confused.
        QVERIFY2(qAbs(ratio - expected) < 0.005, qPrintable(QString::number(ratio, 'f', 4)));
    }

    void over_data()
    {
        QTest::addColumn<QColor>("top");
        QTest::addColumn<QColor>("ground");
        QTest::addColumn<QColor>("expected");
        QTest::addRow("opaque hides the ground")
            << QColor(0x12, 0x34, 0x56) << QColor(Qt::white) << QColor(0x12, 0x34, 0x56);
        // QColor's constructor takes alpha as its fourth argument, while fromRgba in the ripple
        // rows reads it from the top byte.
        QTest::addRow("transparent shows it")
            << QColor(0x12, 0x34, 0x56, 0) << QColor(0xF5, 0xF5, 0xF7) << QColor(0xF5, 0xF5, 0xF7);
        // Alpha 128 leaves 127/255 of the white: 255 * 127 / 255 = 127.
        QTest::addRow("half black on white") << QColor(0, 0, 0, 128) << QColor(Qt::white) << QColor(127, 127, 127);
        // Material's light ripple (#10000000) over the light window.
        QTest::addRow("light ripple") << QColor::fromRgba(0x10000000) << QColor(0xF5, 0xF5, 0xF7)
                                      << QColor(0xE6, 0xE6, 0xE8);
        // Alpha 0x20 is 32, so red becomes 255 * 32 / 255 + 34 * 223 / 255, about 61.7, which
        // rounds to 62 or 0x3E.
        QTest::addRow("dark ripple") << QColor::fromRgba(0x20FFFFFF) << QColor(0x22, 0x22, 0x36)
                                     << QColor(0x3E, 0x3E, 0x4F);
    }

    void over()
    {
        QFETCH(QColor, top);
        QFETCH(QColor, ground);
        QFETCH(QColor, expected);
        const QColor mixed = ColorContrast::over(top, ground);
        QCOMPARE(mixed.alpha(), 255);
        // One step of leeway per channel allows for rounding. The light ripple's blue comes to
        // about 231.5, for example, so 231 and 232 both pass.
        const auto near = [](int x, int y) { return qAbs(x - y) <= 1; };
        QVERIFY2(near(mixed.red(), expected.red()) && near(mixed.green(), expected.green())
                     && near(mixed.blue(), expected.blue()),
                 qPrintable(mixed.name()));
    }

    // An item's opacity scales its colour's own alpha.
    void faded()
    {
        const QColor half = ColorContrast::faded(QColor(0x80, 0x40, 0x20, 200), 0.5);
        QCOMPARE(half.alpha(), 100);
        // The mask leaves only red, green and blue, which fading must not change.
        QCOMPARE(half.rgb() & 0xFFFFFF, QColor(0x80, 0x40, 0x20).rgb() & 0xFFFFFF);
        // An opacity above 1 can't push alpha past its maximum: 255 * 2 stays at 255.
        QCOMPARE(ColorContrast::faded(QColor(Qt::white), 2.0).alpha(), 255);
        // Faded white text on black reads as grey: 0.38 white over black.
        const QColor grey = ColorContrast::over(ColorContrast::faded(QColor(Qt::white), 0.38), QColor(Qt::black));
        // The grey has channels of about 97 and a ratio near 3.4. If the faded alpha were lost on
        // the way, white on black would give 21 and the check would fail.
        QVERIFY(ColorContrast::ratio(grey, QColor(Qt::black)) < 4.5);
    }
};

// Only colour values are computed, so no application object or event loop is needed.
QTEST_APPLESS_MAIN(TestColorContrast)
#include "tst_color_contrast.moc"
