// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Whether OpenGL on this machine can be drawn by a graphics processor. Mesa
// and NVIDIA's driver reach the hardware through device nodes; without one
// (a virtual machine without 3D, a remote or virtual display), or when the
// user forces Mesa's software path, OpenGL runs on a CPU rasteriser.
namespace GraphicsHardware {

// `devDir` is normally "/dev"; `forcedSoftware` is Mesa's
// LIBGL_ALWAYS_SOFTWARE.
bool present(const QString &devDir, bool forcedSoftware);

} // namespace GraphicsHardware
