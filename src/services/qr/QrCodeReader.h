// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QStringList>

// Finds the QR codes in a picture (ZXing) and gives their texts in the order
// the reader met them; codes that hold no text are left out.
//
// The reader looks for dark modules on a light ground; a picture of a light
// code on a dark ground (a dark-themed page, a phone in night mode) is read
// by a second pass over the inverted picture when `Invert::WhenNoneFound` is
// asked for; that mode, meant for still pictures, then also tries the
// picture smoothed to half its size, which gets past speckle. Camera frames
// alternate the plain and the inverted pass instead, so each frame costs
// one pass.
class QrCodeReader {
public:
    enum class Invert { Never, Only, WhenNoneFound };

    // Any picture Qt can hold; it is reduced to its luminance first.
    static QStringList read(const QImage &picture, Invert invert = Invert::WhenNoneFound);
    // A Format_Grayscale8 picture, read as it is (no copy unless inverted).
    static QStringList readLuminance(const QImage &luminance, Invert invert);

    // Pictures smaller than twice this on a side are not tried smoothed.
    static constexpr int MinSmoothedSide = 100;

    // The picture as 8-bit luminance, the form the reader works on.
    static QImage toLuminance(const QImage &picture);
};
