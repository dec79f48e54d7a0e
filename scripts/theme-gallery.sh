#!/bin/sh
# SPDX-License-Identifier: MIT
# Renders the theme gallery (every themed control, both palettes, the logo,
# the language flags and the country flags) in light and dark under Xvfb and
# saves the pictures in docs/gallery/.
set -eu
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
OUT_DIR=${HALVEX_GALLERY_DIR:-$(pwd)/docs/gallery}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j2 --target tst_theme_gallery

mkdir -p "$OUT_DIR"
HALVEX_GALLERY_DIR="$OUT_DIR" QT_QUICK_CONTROLS_STYLE=Halvex.Style LIBGL_ALWAYS_SOFTWARE=1 \
  xvfb-run -a -s "-screen 0 1600x1200x24" "$BUILD_DIR/bin/tst_theme_gallery"
ls -1 "$OUT_DIR"/theme-gallery-*.png
