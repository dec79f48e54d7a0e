// SPDX-License-Identifier: MIT
#include "VideoFrameLuminance.h"

#include "QrCodeReader.h"

#include <QVideoFrameFormat>

#include <cstring>
#include <optional>

namespace {

using Format = QVideoFrameFormat::PixelFormat;

// Formats whose first plane is 8-bit luminance, one byte per pixel.
bool hasLumaPlane(Format format)
{
    // These formats differ in how they order and sample chroma, which does not matter here because
    // only plane 0 is read. A format listed here is copied byte for byte, so it must have one
    // luminance byte per pixel.
    switch (format) {
    case Format::Format_YUV420P:
    case Format::Format_YUV422P:
    case Format::Format_YV12:
    case Format::Format_NV12:
    case Format::Format_NV21:
    case Format::Format_IMC1:
    case Format::Format_IMC2:
    case Format::Format_IMC3:
    case Format::Format_IMC4:
    case Format::Format_Y8:
        return true;
    default:
        return false;
    }
}

// Byte offset of Y within each pixel, and the pixel stride, of packed YUV;
// 16-bit luminance reads its high byte.
struct PackedLuma {
    int offset = 0;
    int stride = 0;
};

std::optional<PackedLuma> packedLuma(Format format)
{
    switch (format) {
    case Format::Format_YUYV:
        return PackedLuma{0, 2};
    case Format::Format_UYVY:
        // The bytes run U Y V Y, so luminance sits at 1, 3, 5 and so on.
        return PackedLuma{1, 2};
    case Format::Format_Y16:
    case Format::Format_P010:
    case Format::Format_P016:
        // The high byte comes second on a little-endian machine: a sample 0xB4C0 is stored as C0
        // B4, and offset 1 picks B4. P010 keeps its ten bits at the top of the word, so this byte
        // holds the eight most significant ones.
        return PackedLuma{Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 1 : 0, 2};
    default:
        return std::nullopt;
    }
}

// Byte offsets of red, green and blue in 32-bit RGB pixels, which Qt names
// in memory order.
struct RgbOffsets {
    int red = 0;
    int green = 0;
    int blue = 0;
};

// The alpha or padding byte has no offset because it is never read. Premultiplied colours are used
// as stored, without dividing by alpha.
std::optional<RgbOffsets> rgbOffsets(Format format)
{
    switch (format) {
    case Format::Format_ARGB8888:
    case Format::Format_ARGB8888_Premultiplied:
    case Format::Format_XRGB8888:
        return RgbOffsets{1, 2, 3};
    case Format::Format_BGRA8888:
    case Format::Format_BGRA8888_Premultiplied:
    case Format::Format_BGRX8888:
        return RgbOffsets{2, 1, 0};
    case Format::Format_ABGR8888:
    case Format::Format_XBGR8888:
        return RgbOffsets{3, 2, 1};
    case Format::Format_RGBA8888:
    case Format::Format_RGBX8888:
        return RgbOffsets{0, 1, 2};
    default:
        return std::nullopt;
    }
}

QImage rgbLuma(const QVideoFrame &mapped, RgbOffsets offsets)
{
    const int width = mapped.width();
    const int height = mapped.height();
    const uchar *source = mapped.bits(0);
    const int sourceLine = mapped.bytesPerLine(0);
    // Lines may be longer than the pixels need because of padding, but a shorter one would make
    // the loop read past its row.
    if (!source || sourceLine < width * 4)
        return {};
    QImage luminance(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y) {
        // Widening before the multiplication keeps the offset of a late row from overflowing an
        // int.
        const uchar *from = source + qsizetype(y) * sourceLine;
        uchar *to = luminance.scanLine(y);
        // The weights 77, 150 and 29 add up to 256, so the shift by 8 divides by their sum. White
        // stays 255, and pure red gives 77 * 255 >> 8 = 76.
        for (int x = 0; x < width; ++x, from += 4)
            to[x] = uchar((77 * from[offsets.red] + 150 * from[offsets.green] + 29 * from[offsets.blue]) >> 8);
    }
    return luminance;
}

// Needs a mapped frame, and gives a null picture when there is no data or the lines are too short.
// A 640-pixel row with stride 2 needs at least 1280 bytes.
QImage copyLuma(const QVideoFrame &mapped, int offset, int pixelStride)
{
    const int width = mapped.width();
    const int height = mapped.height();
    QImage luminance(width, height, QImage::Format_Grayscale8);
    const uchar *source = mapped.bits(0);
    const int sourceLine = mapped.bytesPerLine(0);
    if (!source || sourceLine < width * pixelStride)
        return {};
    for (int y = 0; y < height; ++y) {
        const uchar *from = source + qsizetype(y) * sourceLine + offset;
        uchar *to = luminance.scanLine(y);
        if (pixelStride == 1) {
            // Rows are copied one by one because the frame and the QImage may pad their lines to
            // different lengths.
            std::memcpy(to, from, size_t(width));
        } else {
            for (int x = 0; x < width; ++x)
                to[x] = from[x * pixelStride];
        }
    }
    return luminance;
}

} // namespace

QImage videoFrameLuminance(QVideoFrame frame)
{
    if (!frame.isValid() || frame.width() <= 0 || frame.height() <= 0)
        return {};
    const Format format = frame.pixelFormat();
    const std::optional<PackedLuma> packed = packedLuma(format);
    const std::optional<RgbOffsets> rgb = rgbOffsets(format);
    // Other formats leave before map(), so this path has nothing to unmap.
    if (!hasLumaPlane(format) && !packed && !rgb)
        return QrCodeReader::toLuminance(frame.toImage());

    if (!frame.map(QVideoFrame::ReadOnly))
        return {};
    QImage luminance;
    if (hasLumaPlane(format)) {
        luminance = copyLuma(frame, 0, 1);
    } else if (packed) {
        luminance = copyLuma(frame, packed->offset, packed->stride);
    } else {
        // Reaching this branch means the first two lookups failed, and the check before mapping
        // then guarantees that the offsets are present.
        luminance = rgbLuma(frame, *rgb);
    }
    // The helpers report bad data with a null picture instead of an early exit here, so each
    // mapped path reaches this call. The result owns its pixels and outlives the mapping.
    frame.unmap();
    return luminance;
}
