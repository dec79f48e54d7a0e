// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QVideoFrame>

// The luminance of a camera frame as a Format_Grayscale8 picture, which is
// all a QR reader needs. YUV frames give their Y plane directly (one copy,
// no colour conversion); 32-bit RGB frames are weighted per pixel; anything else goes
// through Qt's own conversion. A null picture when the frame cannot be read.
//
// Safe on any thread: it maps a copy of the frame, never the caller's.
QImage videoFrameLuminance(QVideoFrame frame);
