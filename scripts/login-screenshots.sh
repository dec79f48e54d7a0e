#!/bin/sh
# SPDX-License-Identifier: MIT
# Pictures of every sign-in screen (sign-in and sign-up tabs, passphrase
# sign-in, anonymous sign-up and its disclosure, QR sign-in) in light and
# dark, English and Russian, and Farsi, drawn by the sign-in screens' UI test
# against the account server emulator under Xvfb.
set -eu
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
OUT_DIR=${HALVEX_SCREENSHOT_DIR:-$(pwd)/$BUILD_DIR/screenshots/login}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j1 --target tst_login_screens

mkdir -p "$OUT_DIR"
HALVEX_SCREENSHOT_DIR="$OUT_DIR" QT_QUICK_CONTROLS_STYLE=Halvex.Style LIBGL_ALWAYS_SOFTWARE=1 \
  xvfb-run -a -s "-screen 0 1600x1200x24" "$BUILD_DIR/bin/tst_login_screens" everyScreenInEachLookAndLanguage
ls -1 "$OUT_DIR"/*.png
