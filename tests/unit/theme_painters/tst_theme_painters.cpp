// SPDX-License-Identifier: MIT
#include "theme/CountryFlag.h"
#include "theme/FlagPainter.h"
#include "theme/LabyrinthPainter.h"
#include "theme/LocaleFlag.h"
#include "theme/LogoMark.h"
#include "util/CountryDisplayName.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QtMath>

namespace {

// Every drawing is checked at a scale where one logical pixel is several
// real ones, so sample points sit well inside the shapes they probe.
constexpr int kScale = 10;

// Renders an item's own paint() at kScale into a transparent image.
QImage render(QQuickPaintedItem &item, qreal width, qreal height)
{
    item.setSize(QSizeF(width, height));
    QImage image(qCeil(width * kScale), qCeil(height * kScale), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(kScale, kScale);
    item.paint(&painter);
    return image;
}

// The pixel at logical (x, y).
QColor at(const QImage &image, qreal x, qreal y)
{
    return image.pixelColor(qFloor(x * kScale), qFloor(y * kScale));
}

bool near(const QColor &actual, const QColor &expected, int tolerance = 6)
{
    return qAbs(actual.red() - expected.red()) <= tolerance && qAbs(actual.green() - expected.green()) <= tolerance
           && qAbs(actual.blue() - expected.blue()) <= tolerance
           && qAbs(actual.alpha() - expected.alpha()) <= tolerance;
}

// Pixels of the given colour within a logical rectangle.
int countNear(const QImage &image, const QRectF &area, const QColor &color)
{
    int count = 0;
    for (int y = qFloor(area.top() * kScale); y < qFloor(area.bottom() * kScale); ++y)
        for (int x = qFloor(area.left() * kScale); x < qFloor(area.right() * kScale); ++x)
            count += near(image.pixelColor(x, y), color, 40) ? 1 : 0;
    return count;
}

QImage renderFlag(const QString &code)
{
    LocaleFlag flag;
    flag.setLanguageCode(code);
    return render(flag, LocaleFlag::kWidth, LocaleFlag::kHeight);
}

const QColor kWhite(Qt::white);
const QColor kFallbackGrey(0x64, 0x74, 0x8B);

} // namespace

Q_DECLARE_METATYPE(QList<QPointF>)

class TestThemePainters : public QObject {
    Q_OBJECT

private slots:
    // ---- Language flags --------------------------------------------------------

    void localeFlagColours_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QColor>("color");
        const qreal w = LocaleFlag::kWidth;
        const qreal h = LocaleFlag::kHeight;
        QTest::addRow("ru top white") << "ru" << QPointF(w / 2, h / 6) << kWhite;
        QTest::addRow("ru middle blue") << "ru" << QPointF(w / 2, h / 2) << QColor(0x00, 0x39, 0xA6);
        QTest::addRow("ru bottom red") << "ru" << QPointF(w / 2, 5 * h / 6) << QColor(0xD5, 0x2B, 0x1E);
        QTest::addRow("fa top green") << "fa" << QPointF(w / 2, h / 6) << QColor(0x23, 0x9F, 0x40);
        QTest::addRow("fa middle white") << "fa" << QPointF(w / 4, h / 2) << kWhite;
        QTest::addRow("fa bottom red") << "fa" << QPointF(w / 2, 5 * h / 6) << QColor(0xDA, 0x00, 0x00);
        QTest::addRow("en field blue") << "en" << QPointF(0.3 * w, 0.06 * h) << QColor(0x01, 0x21, 0x69);
        QTest::addRow("en cross red centre") << "en" << QPointF(0.5 * w, 0.5 * h) << QColor(0xC8, 0x10, 0x2E);
        QTest::addRow("en white border of cross") << "en" << QPointF(0.435 * w, 0.2 * h) << kWhite;
        QTest::addRow("en red diagonal") << "en" << QPointF(0.25 * w, 0.25 * h) << QColor(0xC8, 0x10, 0x2E);
        QTest::addRow("zh field red") << "zh" << QPointF(0.8 * w, 0.8 * h) << QColor(0xDE, 0x29, 0x10);
        QTest::addRow("zh big star centre") << "zh" << QPointF(0.17 * w, 0.25 * h) << QColor(0xFF, 0xDE, 0x00);
        QTest::addRow("zh small star centre") << "zh" << QPointF(0.42 * w, 0.22 * h) << QColor(0xFF, 0xDE, 0x00);
        QTest::addRow("kk sky") << "kk" << QPointF(0.1 * w, 0.9 * h) << QColor(0x00, 0xAF, 0xCA);
        QTest::addRow("kk sun") << "kk" << QPointF(0.5 * w, 0.45 * h) << QColor(0xFE, 0xC5, 0x0C);
        // A ray along angle 0 (to the right), between 1.2 and 1.7 sun radii.
        QTest::addRow("kk ray") << "kk" << QPointF(0.5 * w + 1.45 * 0.16 * h, 0.45 * h) << QColor(0xFE, 0xC5, 0x0C);
        // Between the sun and its rays there is sky.
        QTest::addRow("kk gap") << "kk" << QPointF(0.5 * w + 1.1 * 0.16 * h, 0.45 * h) << QColor(0x00, 0xAF, 0xCA);
        QTest::addRow("pt fallback grey") << "pt" << QPointF(1, 1) << kFallbackGrey;
    }

    void localeFlagColours()
    {
        QFETCH(QString, code);
        QFETCH(QPointF, point);
        QFETCH(QColor, color);
        const QImage image = renderFlag(code);
        const QColor actual = at(image, point.x(), point.y());
        QVERIFY2(near(actual, color), qPrintable(actual.name(QColor::HexArgb)));
    }

    // The corners are cut with radius 3: the very corner stays empty while a
    // point just inside the curve is painted.
    void localeFlagRoundedCorners()
    {
        const QImage image = renderFlag(QStringLiteral("ru"));
        QCOMPARE(at(image, 0.1, 0.1).alpha(), 0);
        QCOMPARE(at(image, LocaleFlag::kWidth - 0.1, LocaleFlag::kHeight - 0.1).alpha(), 0);
        QCOMPARE(at(image, 1.5, 1.5).alpha(), 255);
        QCOMPARE(image.width(), 280);
        QCOMPARE(image.height(), 196);
    }

    // Guards against a missing or mis-centred label on the grey plate: white
    // pixels appear in the centre region, none near the edges, and the label
    // for "pt" is wider than the one for "x".
    void fallbackLetters_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addRow("pt: two letters") << "pt";
        QTest::addRow("x: one letter") << "x";
        QTest::addRow("empty: question mark") << "";
        QTest::addRow("long code: first two") << "abc";
    }

    void fallbackLetters()
    {
        QFETCH(QString, code);
        const QImage image = renderFlag(code);
        const qreal w = LocaleFlag::kWidth;
        const qreal h = LocaleFlag::kHeight;
        QVERIFY(near(at(image, 2, h / 2), kFallbackGrey));
        const int centre = countNear(image, QRectF(w * 0.2, h * 0.2, w * 0.6, h * 0.6), kWhite);
        QVERIFY2(centre > 200, qPrintable(QString::number(centre)));
        QCOMPARE(countNear(image, QRectF(0.5, 0.5, w * 0.12, h - 1), kWhite), 0);
        QCOMPARE(countNear(image, QRectF(w * 0.88, 0.5, w * 0.12 - 0.5, h - 1), kWhite), 0);
    }

    // Distinct texts draw distinct labels ("PT" vs "X" vs "?"), and the case
    // of the code does not matter.
    void fallbackLabelFollowsCode()
    {
        const QImage pt = renderFlag(QStringLiteral("pt"));
        const QImage upperPt = renderFlag(QStringLiteral("PT"));
        const QImage ptx = renderFlag(QStringLiteral("ptx"));
        const QImage x = renderFlag(QStringLiteral("x"));
        const QImage none = renderFlag(QString());
        QCOMPARE(pt, upperPt);
        QCOMPARE(pt, ptx);
        QVERIFY(pt != x);
        QVERIFY(x != none);
        const QRectF all(0, 0, LocaleFlag::kWidth, LocaleFlag::kHeight);
        QVERIFY(countNear(pt, all, kWhite) > countNear(x, all, kWhite));
    }

    void localeFlagRepaintsOnlyOnChange()
    {
        LocaleFlag flag;
        QCOMPARE(flag.implicitWidth(), 28.0);
        QCOMPARE(flag.implicitHeight(), 19.6);
        int changes = 0;
        connect(&flag, &LocaleFlag::languageCodeChanged, this, [&] { ++changes; });
        flag.setLanguageCode(QStringLiteral("ru"));
        flag.setLanguageCode(QStringLiteral("ru"));
        QCOMPARE(changes, 1);
    }

    // ---- Logo -------------------------------------------------------------------

    void logoMark()
    {
        constexpr qreal s = 100;
        LogoMark logo;
        logo.setSide(s);
        QCOMPARE(logo.implicitWidth(), s);
        const QImage image = render(logo, s, s);
        const QColor plate(0x1A, 0x1A, 0x2E);
        const QColor green(0x00, 0xE6, 0x76);
        const QPointF c(s / 2, s / 2);

        // Rounded plate: empty corner, plate just inside.
        QCOMPARE(at(image, 1, 1).alpha(), 0);
        QVERIFY(near(at(image, 5, 50), plate));
        // The centre dot.
        QVERIFY(near(at(image, c.x(), c.y()), green));
        QVERIFY(near(at(image, c.x() + 4, c.y()), green));
        // Between the dot and the inner ring: plate.
        QVERIFY(near(at(image, c.x() + 9, c.y()), plate));

        // Each ring is green half-way along its arc and dark in its gap.
        for (const LabyrinthPainter::Ring &ring : LabyrinthPainter::kRings) {
            const qreal r = ring.radius * s;
            const auto point = [&](qreal angle) { return c + QPointF(qCos(angle), qSin(angle)) * r; };
            const QPointF onArc = point(ring.startAngle + LabyrinthPainter::kRingSweep / 2);
            const QPointF inGap = point(ring.startAngle - (2 * M_PI - LabyrinthPainter::kRingSweep) / 2);
            QVERIFY2(near(at(image, onArc.x(), onArc.y()), green), qPrintable(QString::number(ring.radius)));
            QVERIFY2(near(at(image, inGap.x(), inGap.y()), plate), qPrintable(QString::number(ring.radius)));
            // Clockwise on screen: a little after the start is drawn, a little
            // before it is not.
            const QPointF afterStart = point(ring.startAngle + 0.25);
            const QPointF beforeStart = point(ring.startAngle - 0.45);
            QVERIFY(near(at(image, afterStart.x(), afterStart.y()), green));
            QVERIFY(near(at(image, beforeStart.x(), beforeStart.y()), plate));
        }
        // The outer ring's stroke is 0.075 s wide: green at its radius, plate
        // beyond half the width.
        const qreal outer = 372.0 / 1024 * s;
        const qreal bottom = M_PI / 2; // inside the outer ring's arc
        QVERIFY(near(at(image, c.x() + qCos(bottom) * outer, c.y() + qSin(bottom) * (outer + 3)), green));
        QVERIFY(near(at(image, c.x(), c.y() + outer + 5), plate));
    }

    // ---- Country flags of the location lists ----------------------------------------

    void flagResources_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("present");
        for (const char *code : {"DE", "nl", "Us", "gb", "jp", "kz", "ar", "za", "ae", "hk"})
            QTest::addRow("%s", code) << QString::fromLatin1(code) << true;
        QTest::addRow("unassigned XX") << "XX" << false;
        QTest::addRow("set's own unknown ZZ") << "ZZ" << false;
        QTest::addRow("empty") << "" << false;
        QTest::addRow("three letters") << "DEU" << false;
        QTest::addRow("path trick") << "../" << false;
    }

    void flagResources()
    {
        QFETCH(QString, code);
        QFETCH(bool, present);
        const QString path = CountryFlag::resourcePath(code);
        QCOMPARE(!path.isEmpty() && QFile::exists(path), present);
        const QImage image = CountryFlag::flagImage(code);
        QCOMPARE(!image.isNull(), present);
        if (present) {
            QCOMPARE(path, QStringLiteral(":/flags/") + code.toUpper() + QStringLiteral(".png"));
            QCOMPARE(image.size(), QSize(52, 36));
        }
    }

    // The flags are the real ones, scaled to the list's size: Germany's
    // stripes and Japan's disc where they belong.
    void countryFlagPaintsImage()
    {
        CountryFlag flag;
        QCOMPARE(flag.implicitWidth(), 26.0);
        QCOMPARE(flag.implicitHeight(), 18.0);
        flag.setCode(QStringLiteral("de"));
        QVERIFY(flag.known());
        QImage image = render(flag, 26, 18);
        QVERIFY(near(at(image, 13, 3), QColor(0, 0, 0), 30));
        QVERIFY(near(at(image, 13, 9), QColor(0xDD, 0x00, 0x00), 40));
        QVERIFY(near(at(image, 13, 15), QColor(0xFF, 0xCE, 0x00), 40));
        QCOMPARE(at(image, 0.1, 0.1).alpha(), 0); // radius 3

        flag.setCode(QStringLiteral("JP"));
        image = render(flag, 26, 18);
        QVERIFY(near(at(image, 13, 9), QColor(0xBC, 0x00, 0x2D), 50));
        QVERIFY(near(at(image, 2, 9), QColor(0xFF, 0xFF, 0xFF), 20));
    }

    void unknownCodeShowsPlaceholder()
    {
        CountryFlag flag;
        flag.setPlaceholderColor(QColor(0x2A, 0x2A, 0x3E));
        flag.setCode(QStringLiteral("xx"));
        QVERIFY(!flag.known());
        const QImage image = render(flag, 26, 18);
        QVERIFY(near(at(image, 13, 9), QColor(0x2A, 0x2A, 0x3E)));
        QVERIFY(near(at(image, 2, 16), QColor(0x2A, 0x2A, 0x3E)));
        QCOMPARE(at(image, 0.1, 0.1).alpha(), 0);
    }

    // ---- Country names -----------------------------------------------------------

    void countryDisplayName_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        QTest::addRow("de") << "de"
                            << "Германия";
        QTest::addRow("DE") << "DE"
                            << "Германия";
        QTest::addRow("mixed case") << "gB"
                                    << "Великобритания";
        QTest::addRow("xx: not in the table") << "xx"
                                              << "XX";
        QTest::addRow("empty") << ""
                               << "";
        QTest::addRow("first entry") << "DE"
                                     << "Германия";
        QTest::addRow("last entry") << "az"
                                    << "Азербайджан";
        QTest::addRow("two words") << "kr"
                                   << "Южная Корея";
        QTest::addRow("abbreviation") << "ae"
                                      << "ОАЭ";
        QTest::addRow("long unknown") << "abc"
                                      << "ABC";
    }

    void countryDisplayName()
    {
        QFETCH(QString, code);
        QFETCH(QString, expected);
        QCOMPARE(::countryDisplayName(code), expected);
    }

    // Every code of the table has a name of its own and a flag in the set.
    void everyTableCountryHasNameAndFlag()
    {
        const QStringList codes =
            QStringLiteral(
                "DE NL FR GB IE SE NO FI DK PL CZ AT CH ES PT IT BE LU EE LV LT RO BG HU SK SI HR RS MD UA GR US "
                "CA MX JP KR SG HK TW TH VN ID PH MY IN AU NZ AE SA TR IL EG IR BR AR CL CO ZA RU BY KZ AM GE AZ")
                .split(QLatin1Char(' '));
        QCOMPARE(codes.size(), 64);
        QSet<QString> names;
        for (const QString &code : codes) {
            const QString name = ::countryDisplayName(code);
            QVERIFY2(name != code, qPrintable(code));
            names.insert(name);
            QVERIFY2(!CountryFlag::flagImage(code).isNull(), qPrintable(code));
        }
        QCOMPARE(names.size(), 64);
    }
};

QTEST_MAIN(TestThemePainters)
#include "tst_theme_painters.moc"
