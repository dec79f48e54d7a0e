// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Draws one of the client's icons, named by its SVG resource
// (":/Halvex/<folder>/<name>.svg"), for SvgIconProvider. The build picks the
// implementation: Qt SVG where the Qt has it (IconRasterSvg.cpp), else PNGs
// rasterised from the same files at build time (IconRasterPng.cpp).
namespace IconRaster {

// The icon drawn at the size SvgIconProvider::drawnSize gives for
// requestedSize; naturalSize gets the icon's own size. A null image when the
// resource names no icon.
QImage draw(const QString &svgResource, const QSize &requestedSize, QSize *naturalSize);

} // namespace IconRaster
