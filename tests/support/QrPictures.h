// SPDX-License-Identifier: MIT
#pragma once

#include "screens/login/QrCodeItem.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTransform>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <cstring>

// Pictures of QR codes for the reader's tests: drawn by the client's own
// encoder or by the independent `qrencode` command, then turned, scaled,
// spoiled or combined the way photos and screenshots are.
namespace QrPictures {

// The client's own drawing, `modulePixels` per module with the quiet zone.
inline QImage own(const QString &text, int modulePixels = 6)
{
    QrCodeItem code;
    code.setText(text);
    const int side = (code.moduleCount() + 2 * QrCodeItem::QuietZone) * modulePixels;
    code.setSize(QSizeF(side, side));
    QImage picture(side, side, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    code.paint(&painter);
    return picture;
}

// The same text encoded by `qrencode` (a null picture when it cannot run).
inline QImage qrencode(const QString &text, int modulePixels = 6)
{
    QProcess process;
    process.start(QStringLiteral("qrencode"),
                  {QStringLiteral("-t"), QStringLiteral("PNG"), QStringLiteral("-s"), QString::number(modulePixels),
                   QStringLiteral("-m"), QStringLiteral("4"), QStringLiteral("-o"), QStringLiteral("-"), text});
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return {};
    return QImage::fromData(process.readAllStandardOutput(), "PNG");
}

// `picture` on a plain ground of `size`, its top-left corner at `at`.
inline QImage placed(const QImage &picture, QSize size, QPoint at, QColor ground = QColor(200, 200, 200))
{
    QImage scene(size, QImage::Format_RGB32);
    scene.fill(ground);
    QPainter painter(&scene);
    painter.drawImage(at, picture);
    return scene;
}

inline QImage rotated(const QImage &picture, qreal degrees)
{
    QImage turned = picture.convertToFormat(QImage::Format_RGB32)
                        .transformed(QTransform().rotate(degrees), Qt::SmoothTransformation);
    // The corners the turn uncovers are white, as on paper.
    QImage ground(turned.size(), QImage::Format_RGB32);
    ground.fill(Qt::white);
    QPainter painter(&ground);
    painter.drawImage(0, 0, turned.convertToFormat(QImage::Format_ARGB32));
    return ground;
}

inline QImage scaled(const QImage &picture, qreal factor)
{
    return picture.scaled(picture.size() * factor, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Replaces `fraction` of the pixels with random greys (same seed, same picture).
inline QImage noisy(const QImage &picture, qreal fraction, quint32 seed = 7)
{
    QImage spoiled = picture.convertToFormat(QImage::Format_RGB32);
    QRandomGenerator random(seed);
    const qsizetype count = qsizetype(spoiled.width() * spoiled.height() * fraction);
    for (qsizetype i = 0; i < count; ++i) {
        const int grey = random.bounded(256);
        spoiled.setPixel(random.bounded(spoiled.width()), random.bounded(spoiled.height()), qRgb(grey, grey, grey));
    }
    return spoiled;
}

inline QImage inverted(const QImage &picture)
{
    QImage negative = picture.convertToFormat(QImage::Format_RGB32);
    negative.invertPixels();
    return negative;
}

inline QImage jpeg(const QImage &picture, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG", quality);
    return QImage::fromData(bytes, "JPG");
}

// Seen at an angle: the right edge shortened to `rightEdge` of its height.
inline QImage slanted(const QImage &picture, qreal rightEdge)
{
    const QSizeF size = picture.size();
    const qreal inset = size.height() * (1 - rightEdge) / 2;
    QTransform transform;
    QPolygonF from({{0, 0}, {size.width(), 0}, {size.width(), size.height()}, {0, size.height()}});
    QPolygonF to({{0, 0}, {size.width(), inset}, {size.width(), size.height() - inset}, {0, size.height()}});
    QTransform::quadToQuad(from, to, transform);
    return rotated(picture.transformed(transform, Qt::SmoothTransformation), 0);
}

// A two-colour GIF of the picture (Qt reads GIF but cannot write it): each
// pixel is its own LZW code, with a clear code after every two so that the
// code width stays at three bits.
inline QByteArray gif(const QImage &picture)
{
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    QByteArray out("GIF89a");
    const auto word = [&out](int value) {
        out.append(char(value & 0xff));
        out.append(char(value >> 8));
    };
    word(grey.width());
    word(grey.height());
    out.append(char(0x81)).append(char(0)).append(char(0)); // global table of 4 colours
    out.append(QByteArray::fromHex("000000ffffff000000000000"));
    out.append(',');
    word(0);
    word(0);
    word(grey.width());
    word(grey.height());
    out.append(char(0));
    out.append(char(2)); // LZW minimum code size: clear 4, end 5

    QByteArray codes;
    quint32 bits = 0;
    int count = 0;
    const auto put = [&](int code) {
        bits |= quint32(code) << count;
        count += 3;
        while (count >= 8) {
            codes.append(char(bits & 0xff));
            bits >>= 8;
            count -= 8;
        }
    };
    int sinceClear = 2;
    for (int y = 0; y < grey.height(); ++y) {
        for (int x = 0; x < grey.width(); ++x) {
            if (sinceClear == 2) {
                put(4);
                sinceClear = 0;
            }
            put(grey.constScanLine(y)[x] >= 128 ? 1 : 0);
            ++sinceClear;
        }
    }
    put(5);
    if (count > 0)
        codes.append(char(bits & 0xff));
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        out.append(char(block.size())).append(block);
    }
    out.append(char(0)).append(';');
    return out;
}

// Two pictures side by side on white, `first` on the left.
inline QImage sideBySide(const QImage &first, const QImage &second)
{
    QImage both(first.width() + second.width() + 40, qMax(first.height(), second.height()), QImage::Format_RGB32);
    both.fill(Qt::white);
    QPainter painter(&both);
    painter.drawImage(0, 0, first);
    painter.drawImage(first.width() + 40, 0, second);
    return both;
}

// Noise without any code in it.
inline QImage noCode(QSize size = QSize(400, 300))
{
    return noisy(placed(QImage(), size, {}, Qt::white), 0.5, 11);
}

// A camera-like frame of `picture` in `format`: 8-bit planes filled from
// the picture's luminance (chroma neutral) or its RGB pixels.
inline QVideoFrame videoFrame(const QImage &picture, QVideoFrameFormat::PixelFormat format)
{
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    // Memory order of the four bytes: which of a, r, g, b goes where.
    static const QHash<QVideoFrameFormat::PixelFormat, QByteArray> rgbOrder{
        {QVideoFrameFormat::Format_ARGB8888, "argb"}, {QVideoFrameFormat::Format_XRGB8888, "argb"},
        {QVideoFrameFormat::Format_BGRA8888, "bgra"}, {QVideoFrameFormat::Format_BGRX8888, "bgra"},
        {QVideoFrameFormat::Format_ABGR8888, "abgr"}, {QVideoFrameFormat::Format_XBGR8888, "abgr"},
        {QVideoFrameFormat::Format_RGBA8888, "rgba"}, {QVideoFrameFormat::Format_RGBX8888, "rgba"},
    };
    QVideoFrame frame(QVideoFrameFormat(picture.size(), format));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    const int width = picture.width();
    const int height = picture.height();
    if (rgbOrder.contains(format)) {
        const QByteArray order = rgbOrder.value(format);
        for (int y = 0; y < height; ++y) {
            uchar *line = frame.bits(0) + y * frame.bytesPerLine(0);
            const auto *pixels = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                for (int byte = 0; byte < 4; ++byte) {
                    const char channel = order.at(byte);
                    line[4 * x + byte] = uchar(channel == 'a'   ? qAlpha(pixels[x])
                                               : channel == 'r' ? qRed(pixels[x])
                                               : channel == 'g' ? qGreen(pixels[x])
                                                                : qBlue(pixels[x]));
                }
            }
        }
    } else if (format == QVideoFrameFormat::Format_YUYV || format == QVideoFrameFormat::Format_UYVY) {
        const int lumaAt = format == QVideoFrameFormat::Format_YUYV ? 0 : 1;
        for (int y = 0; y < height; ++y) {
            uchar *line = frame.bits(0) + y * frame.bytesPerLine(0);
            for (int x = 0; x < width; ++x) {
                line[2 * x + lumaAt] = grey.constScanLine(y)[x];
                line[2 * x + 1 - lumaAt] = 128;
            }
        }
    } else {
        for (int y = 0; y < height; ++y)
            std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), grey.constScanLine(y), size_t(width));
        for (int plane = 1; plane < frame.planeCount(); ++plane) {
            const int lines = format == QVideoFrameFormat::Format_YUV422P ? height : (height + 1) / 2;
            std::memset(frame.bits(plane), 128, size_t(frame.bytesPerLine(plane)) * size_t(lines));
        }
    }
    frame.unmap();
    return frame;
}

} // namespace QrPictures
