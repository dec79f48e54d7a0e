// SPDX-License-Identifier: MIT
#include "services/qr/QrCodeReader.h"
#include "services/qr/QrScanAcceptance.h"
#include "services/qr/QrScanDecoder.h"
#include "services/qr/VideoFrameLuminance.h"

#include "support/QrPictures.h"

#include <QSignalSpy>
#include <QSvgGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace QrPictures;

namespace {

const QString ConfigLink = QStringLiteral("halvex://user-7:psk-secret@vpn.example.net:8443?tr=obfs&sni=cdn.example");
const QString LoginLink = QStringLiteral("halvex-login://?n=Qm9vdGggY2FyZCBub25jZSAxMjM0NTY3");

} // namespace

class TestQrReader : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void readsPictures_data();
    void readsPictures();
    void twoCodesGiveBoth();
    void acceptance_data();
    void acceptance();
    void twoCodesInOnePictureFirstAcceptableWins();
    void frameLuminance_data();
    void frameLuminance();
    void decoderDropsFramesWhileOneIsRead();
    void decoderAlternatesInvertedFrames();
    void decoderReadsPictureFiles_data();
    void decoderReadsPictureFiles();
    void decoderReportsUnreadableFiles_data();
    void decoderReportsUnreadableFiles();

private:
    QTemporaryDir m_folder;
};

void TestQrReader::initTestCase()
{
    QVERIFY2(!qrencode(QStringLiteral("x")).isNull(), "the qrencode command is needed (Debian package qrencode)");
}

// Which pictures the reader gets right. Rows expected to fail mark where
// reading stops, so that a change either way shows.
void TestQrReader::readsPictures_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<bool>("decodes");

    const QImage ownCode = own(ConfigLink);
    const QImage independent = qrencode(ConfigLink);
    QVERIFY(!independent.isNull());

    QTest::addRow("own encoder") << ownCode << true;
    QTest::addRow("qrencode") << independent << true;
    QTest::addRow("login link, own encoder") << own(LoginLink) << true;
    QTest::addRow("turned 90 degrees") << rotated(independent, 90) << true;
    QTest::addRow("upside down") << rotated(ownCode, 180) << true;
    QTest::addRow("turned 17 degrees") << rotated(independent, 17) << true;
    QTest::addRow("turned 45 degrees") << rotated(ownCode, 45) << true;
    QTest::addRow("3 pixels a module") << scaled(ownCode, 0.5) << true;
    QTest::addRow("2 pixels a module") << scaled(independent, 1.0 / 3) << true;
    QTest::addRow("1.5 pixels a module") << scaled(independent, 0.25) << false;
    QTest::addRow("under a pixel a module") << scaled(independent, 0.15) << false;
    QTest::addRow("small in a large photo")
        << placed(scaled(independent, 0.5), QSize(1600, 1200), QPoint(900, 700)) << true;
    QTest::newRow("5 percent noise") << noisy(independent, 0.05) << true;
    QTest::newRow("20 percent noise") << noisy(ownCode, 0.20) << true;
    QTest::newRow("60 percent noise") << noisy(ownCode, 0.60) << false;
    QTest::addRow("inverted colours") << inverted(ownCode) << true;
    QTest::addRow("inverted, in a dark page")
        << placed(inverted(independent), QSize(900, 700), QPoint(200, 150), QColor(30, 30, 30)) << true;
    QTest::newRow("jpeg quality 20") << jpeg(independent, 20) << true;
    QTest::newRow("slanted, far edge at 80 percent") << slanted(ownCode, 0.8) << true;
    QTest::addRow("blurred") << scaled(scaled(independent, 0.3), 1 / 0.3) << true;
    QTest::addRow("no code") << noCode() << false;
    QTest::addRow("blank") << placed(QImage(), QSize(300, 300), {}, Qt::white) << false;
    QTest::addRow("null picture") << QImage() << false;
}

void TestQrReader::readsPictures()
{
    QFETCH(QImage, picture);
    QFETCH(bool, decodes);
    const QStringList texts = QrCodeReader::read(picture);
    if (decodes) {
        QCOMPARE(texts.size(), 1);
        QVERIFY(texts.first() == ConfigLink || texts.first() == LoginLink);
    } else {
        QVERIFY2(texts.isEmpty(), qPrintable(texts.join(u'|')));
    }
}

void TestQrReader::twoCodesGiveBoth()
{
    const QStringList texts = QrCodeReader::read(sideBySide(own(ConfigLink), qrencode(LoginLink)));
    QCOMPARE(texts.size(), 2);
    QVERIFY(texts.contains(ConfigLink));
    QVERIFY(texts.contains(LoginLink));
}

void TestQrReader::acceptance_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("taken");

    const int login = int(QrScanMode::LoginNonce);
    const int either = int(QrScanMode::Either);
    const QString web = QStringLiteral("https://example.com/halvex-login://?n=x");
    QTest::addRow("login link, sign-in mode") << QStringList{LoginLink} << login << LoginLink;
    QTest::addRow("config link, sign-in mode") << QStringList{ConfigLink} << login << QString();
    QTest::addRow("config link, either") << QStringList{ConfigLink} << either << ConfigLink;
    QTest::addRow("web link first, either") << QStringList{web, ConfigLink} << either << ConfigLink;
    QTest::addRow("empty text skipped") << QStringList{QString(), LoginLink} << login << LoginLink;
    QTest::addRow("config then login, sign-in mode") << QStringList{ConfigLink, LoginLink} << login << LoginLink;
    QTest::addRow("config then login, either") << QStringList{ConfigLink, LoginLink} << either << ConfigLink;
    QTest::addRow("scheme is matched exactly") << QStringList{QStringLiteral("HALVEX://a:b@c")} << either << QString();
    QTest::addRow("nothing") << QStringList{} << either << QString();
}

void TestQrReader::acceptance()
{
    QFETCH(QStringList, texts);
    QFETCH(int, mode);
    QFETCH(QString, taken);
    const std::optional<QString> accepted = firstAcceptableScan(texts, QrScanMode(mode));
    QCOMPARE(accepted.value_or(QString()), taken);
    QCOMPARE(accepted.has_value(), !taken.isEmpty());
}

// A web address code beside a config code: in sign-in mode neither is taken,
// in either mode the config code is, whichever the reader met first.
void TestQrReader::twoCodesInOnePictureFirstAcceptableWins()
{
    const QString web = QStringLiteral("https://example.com/help");
    const QStringList texts = QrCodeReader::read(sideBySide(own(web), own(ConfigLink)));
    QCOMPARE(texts.size(), 2);
    QCOMPARE(firstAcceptableScan(texts, QrScanMode::Either), std::optional<QString>(ConfigLink));
    QCOMPARE(firstAcceptableScan(texts, QrScanMode::LoginNonce), std::nullopt);
}

void TestQrReader::frameLuminance_data()
{
    QTest::addColumn<int>("format");
    using F = QVideoFrameFormat;
    for (F::PixelFormat format :
         {F::Format_XRGB8888, F::Format_BGRA8888, F::Format_RGBX8888, F::Format_ABGR8888, F::Format_ARGB8888,
          F::Format_BGRX8888, F::Format_YUV420P, F::Format_YV12, F::Format_NV12, F::Format_NV21, F::Format_YUV422P,
          F::Format_YUYV, F::Format_UYVY, F::Format_Y8})
        QTest::addRow("%s", qPrintable(F::pixelFormatToString(format))) << int(format);
}

// Frames as a camera hands them over: the luminance picture has the
// frame's size, the code reads back, and YUV frames keep their Y bytes.
void TestQrReader::frameLuminance()
{
    QFETCH(int, format);
    const auto pixelFormat = QVideoFrameFormat::PixelFormat(format);
    const QImage picture = placed(own(LoginLink, 4), QSize(322, 242), QPoint(20, 10), QColor(180, 180, 180));
    const QVideoFrame frame = videoFrame(picture, pixelFormat);
    QVERIFY(frame.isValid());

    const QImage luminance = videoFrameLuminance(frame);
    QCOMPARE(luminance.format(), QImage::Format_Grayscale8);
    QCOMPARE(luminance.size(), picture.size());
    // The picture is grey, so every format carries the same luminance.
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); y += 37)
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(luminance.constScanLine(y)), luminance.width()),
                 QByteArray(reinterpret_cast<const char *>(grey.constScanLine(y)), grey.width()));
    QCOMPARE(QrCodeReader::readLuminance(luminance, QrCodeReader::Invert::Never), QStringList{LoginLink});
}

// While a frame is being read the next ones are dropped, not queued; once
// its result is out, frames are taken again.
void TestQrReader::decoderDropsFramesWhileOneIsRead()
{
    QrScanDecoder decoder;
    QSignalSpy read(&decoder, &QrScanDecoder::frameRead);
    const QVideoFrame frame =
        videoFrame(placed(own(LoginLink), QSize(1280, 720), QPoint(300, 100)), QVideoFrameFormat::Format_NV12);
    QVERIFY(decoder.offerFrame(frame));
    QVERIFY(decoder.frameInFlight());
    int dropped = 0;
    for (int i = 0; i < 5; ++i)
        dropped += decoder.offerFrame(frame) ? 0 : 1;
    QCOMPARE(dropped, 5);
    QVERIFY(read.wait(10000));
    QCOMPARE(read.size(), 1);
    QCOMPARE(read.first().first().toStringList(), QStringList{LoginLink});
    QVERIFY(!decoder.frameInFlight());
    QVERIFY(decoder.offerFrame(frame));
    QVERIFY(read.wait(10000));
    QCOMPARE(read.size(), 2);
}

// A light code on a dark screen is read on every other frame.
void TestQrReader::decoderAlternatesInvertedFrames()
{
    QrScanDecoder decoder;
    QSignalSpy read(&decoder, &QrScanDecoder::frameRead);
    const QVideoFrame frame = videoFrame(inverted(own(ConfigLink)), QVideoFrameFormat::Format_YUV420P);
    QList<QStringList> results;
    for (int i = 0; i < 4; ++i) {
        QVERIFY(decoder.offerFrame(frame));
        QVERIFY(read.wait(10000));
        results.append(read.takeFirst().first().toStringList());
    }
    QCOMPARE(results, (QList<QStringList>{{}, {ConfigLink}, {}, {ConfigLink}}));
}

void TestQrReader::decoderReadsPictureFiles_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("texts");

    const QImage code = placed(qrencode(ConfigLink), QSize(500, 500), QPoint(40, 40), Qt::white);
    for (const char *format : {"png", "jpg", "webp", "bmp"}) {
        const QString path = m_folder.filePath(QStringLiteral("code.") + QLatin1String(format));
        QVERIFY2(code.save(path, format), format);
        QTest::addRow("%s", format) << path << QStringList{ConfigLink};
    }
    const QString gifPath = m_folder.filePath(QStringLiteral("code.gif"));
    QFile gifFile(gifPath);
    QVERIFY(gifFile.open(QIODevice::WriteOnly));
    gifFile.write(gif(code));
    gifFile.close();
    QTest::addRow("gif") << gifPath << QStringList{ConfigLink};

    // A vector picture: the modules as rectangles.
    const QString svg = m_folder.filePath(QStringLiteral("code.svg"));
    {
        QrCodeItem item;
        item.setText(LoginLink);
        QSvgGenerator generator;
        generator.setFileName(svg);
        const int side = (item.moduleCount() + 8) * 4;
        generator.setSize(QSize(side, side));
        generator.setViewBox(QRect(0, 0, side, side));
        item.setSize(QSizeF(side, side));
        QPainter painter(&generator);
        item.paint(&painter);
    }
    QTest::addRow("svg") << svg << QStringList{LoginLink};

    const QString empty = m_folder.filePath(QStringLiteral("empty.png"));
    QVERIFY(noCode().save(empty));
    QTest::addRow("picture without a code") << empty << QStringList{};

    // Larger than the reader's limit: read scaled down, still found.
    const QString huge = m_folder.filePath(QStringLiteral("huge.png"));
    QVERIFY(placed(scaled(own(ConfigLink), 4), QSize(6000, 3000), QPoint(2000, 500), Qt::white).save(huge));
    QTest::addRow("larger than the limit") << huge << QStringList{ConfigLink};
}

void TestQrReader::decoderReadsPictureFiles()
{
    QFETCH(QString, fileName);
    QFETCH(QStringList, texts);
    QrScanDecoder decoder;
    QSignalSpy read(&decoder, &QrScanDecoder::stillRead);
    QVERIFY(decoder.readFile(fileName));
    QVERIFY(decoder.stillInFlight());
    QVERIFY(!decoder.readFile(fileName));
    QVERIFY(read.wait(20000));
    QCOMPARE(read.size(), 1);
    QCOMPARE(read.first().at(0).value<QrScanDecoder::StillError>(), QrScanDecoder::StillError::None);
    QCOMPARE(read.first().at(1).toStringList(), texts);
}

void TestQrReader::decoderReportsUnreadableFiles_data()
{
    QTest::addColumn<QString>("fileName");
    const QString text = m_folder.filePath(QStringLiteral("notes.png"));
    QFile file(text);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a picture at all");
    file.close();
    QTest::addRow("text named .png") << text;
    QTest::addRow("missing") << m_folder.filePath(QStringLiteral("missing.png"));
    QTest::addRow("a folder") << m_folder.path();
}

void TestQrReader::decoderReportsUnreadableFiles()
{
    QFETCH(QString, fileName);
    QrScanDecoder decoder;
    QSignalSpy read(&decoder, &QrScanDecoder::stillRead);
    QVERIFY(decoder.readFile(fileName));
    QVERIFY(read.wait(10000));
    QCOMPARE(read.first().at(0).value<QrScanDecoder::StillError>(), QrScanDecoder::StillError::Unreadable);
}

QTEST_MAIN(TestQrReader)
#include "tst_qr_reader.moc"
