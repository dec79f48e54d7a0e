// SPDX-License-Identifier: MIT
// What the QR scanner reads: camera frames in each pixel format the client
// takes the luminance of itself, and picture files or pasted pictures.
//
// Input: byte 0 chooses the source. 0: a camera frame; byte 1 picks the
// pixel format, bytes 2-5 the width and height (little endian, made even, at most 256),
// the rest fills the frame's planes in order. 1: the rest is a picture file.
#include "services/qr/QrCodeReader.h"
#include "services/qr/QrScanAcceptance.h"
#include "services/qr/VideoFrameLuminance.h"

#include <QGuiApplication>
#include <QImage>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using F = QVideoFrameFormat;
constexpr F::PixelFormat Formats[] = {
    F::Format_XRGB8888, F::Format_BGRA8888, F::Format_RGBA8888, F::Format_YUV420P, F::Format_YUV422P,
    F::Format_YV12,     F::Format_NV12,     F::Format_NV21,     F::Format_YUYV,    F::Format_UYVY,
    F::Format_Y8,       F::Format_Y16,      F::Format_P010,     F::Format_IMC1,    F::Format_AYUV,
};

// Even sides from 2 to 256: cameras give even sizes, and Qt itself cannot
// allocate a 1-pixel chroma-subsampled frame (it divides by zero).
int side(const uint8_t *bytes)
{
    return 2 * (1 + (bytes[0] | bytes[1] << 8) % 128);
}

void takeTexts(const QStringList &texts)
{
    for (const QString &text : texts) {
        if (text.isEmpty())
            std::abort(); // the reader leaves empty codes out
    }
    for (QrScanMode mode : {QrScanMode::LoginNonce, QrScanMode::Either}) {
        const std::optional<QString> taken = firstAcceptableScan(texts, mode);
        if (taken && !texts.contains(*taken))
            std::abort();
    }
}

void readFrame(const uint8_t *data, size_t size)
{
    if (size < 5)
        return;
    const F::PixelFormat format = Formats[data[0] % std::size(Formats)];
    const QSize frameSize(side(data + 1), side(data + 3));
    data += 5;
    size -= 5;
    QVideoFrame frame(QVideoFrameFormat(frameSize, format));
    if (!frame.map(QVideoFrame::WriteOnly))
        return;
    for (int plane = 0; plane < frame.planeCount(); ++plane) {
        const size_t room = size_t(frame.mappedBytes(plane));
        const size_t taken = std::min(room, size);
        std::memcpy(frame.bits(plane), data, taken);
        std::memset(frame.bits(plane) + taken, 0x80, room - taken);
        data += taken;
        size -= taken;
    }
    frame.unmap();
    const QImage luminance = videoFrameLuminance(frame);
    if (!luminance.isNull() && (luminance.size() != frameSize || luminance.format() != QImage::Format_Grayscale8))
        std::abort();
    takeTexts(QrCodeReader::readLuminance(luminance, QrCodeReader::Invert::WhenNoneFound));
}

void readPictureFile(const uint8_t *data, size_t size)
{
    QImage picture = QImage::fromData(data, int(size));
    // Keeps each run short; the scanner caps file pictures the same way.
    if (picture.width() > 512 || picture.height() > 512)
        return;
    takeTexts(QrCodeReader::read(picture));
}

} // namespace

// Picture formats other than the built-in ones are plugins, found through
// the application object.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // No window is shown: any machine, display or not, can run it.
    qputenv("QT_QPA_PLATFORM", "minimal");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] == 0)
        readFrame(data + 1, size - 1);
    else if (data[0] == 1)
        readPictureFile(data + 1, size - 1);
    return 0;
}
