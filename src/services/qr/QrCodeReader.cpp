// SPDX-License-Identifier: MIT
#include "QrCodeReader.h"

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include <QPainter>

namespace {

// Finds QR texts by running ZXing over 8-bit luminance, with nothing kept between calls. read()
// reduces a picture with toLuminance() and passes it to readLuminance(), which decides which
// variants readOnce() sees: plain, inverted or smoothed. The passes stop at the first one that
// yields a text.
QStringList readOnce(const QImage &luminance)
{
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    // The view borrows the pixels, so the image must outlive it. The line length is passed because
    // rows can be padded: a row 101 pixels wide normally takes 104 bytes.
    const ZXing::ImageView view(luminance.constBits(), luminance.width(), luminance.height(), ZXing::ImageFormat::Lum,
                                int(luminance.bytesPerLine()));
    QStringList texts;
    for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid())
            continue;
        const QString text = QString::fromStdString(result.text());
        if (!text.isEmpty())
            texts.append(text);
    }
    return texts;
}

QImage inverted(const QImage &luminance)
{
    QImage copy = luminance.copy();
    copy.invertPixels();
    return copy;
}

// Half size with smoothing: averages out speckle that breaks the
// reader's binarizer (paper grain, screen moiré, sensor noise).
QImage smoothed(const QImage &luminance)
{
    return luminance.scaled(luminance.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

QImage QrCodeReader::toLuminance(const QImage &picture)
{
    if (picture.isNull())
        return {};
    if (picture.format() == QImage::Format_Grayscale8)
        return picture;
    // Transparent pixels read as the white they are shown on, not as black.
    if (picture.hasAlphaChannel()) {
        QImage flattened(picture.size(), QImage::Format_RGB32);
        flattened.fill(Qt::white);
        // drawImage() places the picture at its logical size. With a ratio of 2, an 800 pixel wide
        // picture covers 400 units, which fill the canvas only if it has the same ratio.
        flattened.setDevicePixelRatio(picture.devicePixelRatio());
        QPainter painter(&flattened);
        painter.drawImage(0, 0, picture);
        painter.end();
        return flattened.convertToFormat(QImage::Format_Grayscale8);
    }
    return picture.convertToFormat(QImage::Format_Grayscale8);
}

QStringList QrCodeReader::read(const QImage &picture, Invert invert)
{
    const QImage luminance = toLuminance(picture);
    if (luminance.isNull())
        return {};
    return readLuminance(luminance, invert);
}

QStringList QrCodeReader::readLuminance(const QImage &luminance, Invert invert)
{
    if (luminance.isNull() || luminance.format() != QImage::Format_Grayscale8)
        return {};
    if (invert == Invert::Only)
        return readOnce(inverted(luminance));
    QStringList texts = readOnce(luminance);
    // Invert::Never ends here even when nothing was found.
    if (!texts.isEmpty() || invert != Invert::WhenNoneFound)
        return texts;
    texts = readOnce(inverted(luminance));
    // The shorter side decides: 640x200 is tried at 320x100, 640x199 is not. This last pass
    // smooths the plain picture, not the inverted one.
    if (texts.isEmpty() && qMin(luminance.width(), luminance.height()) >= 2 * MinSmoothedSide)
        texts = readOnce(smoothed(luminance));
    return texts;
}
