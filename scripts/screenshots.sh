#!/bin/sh
# SPDX-License-Identifier: MIT
# Renders the connect screen (disconnected, connecting, connected, error;
# the QR scanner without a camera and the sign-in approval screen; the page
# shown when the keyring will not give the app lock's state;
# the keyring banners (no keyring; a locked one) over the sign-in page;
# light and dark; wide 1000x640 and narrow 400x760) and the setup wizard
# from the running application on the fake core, then the trial and
# subscription banners, the subscription screen, the promo dialog and the
# referral screens, the devices, sessions and usage screens with data and
# empty, and the routes, account and settings sections with the screens
# they open (support, tickets, sign-in methods, speed test, security, logs,
# routing rules, licences), against the account server emulator (light and
# dark, wide and narrow, some in Farsi), and the connect screen with the demo
# account's banners and with every banner at 1000x640 and 360x560 (software
# scene graph), under Xvfb, and saves the pictures in docs/screenshots/, with
# the main screen laid out right to left.
set -eu
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
OUT_DIR=${HALVEX_SCREENSHOT_DIR:-$(pwd)/docs/screenshots}
JOBS=${JOBS:-2}
TESTS="tst_connect_screenshots tst_subscription_screenshots tst_devices_screenshots tst_section_screenshots"
# The main screen's test takes its right-to-left picture when asked for.
MAIN_TEST="tst_main_screen farsiLaysTheWindowOutRightToLeft"
# The connect screen with the demo account's banners, and with every banner,
# the kill switch's confirmation and the sign-out dialog,
# drawn as a machine without graphics hardware draws it (the software scene
# graph, which the client chooses there).
SOFTWARE_TEST="tst_connect_layout pictures"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# shellcheck disable=SC2086 # one target per word
cmake --build "$BUILD_DIR" -j"$JOBS" --target $TESTS tst_main_screen tst_connect_layout

mkdir -p "$OUT_DIR"
# Each test folder's own HOME keeps the run away from the user's settings.
HOME_DIR=$(mktemp -d)
trap 'rm -rf "$HOME_DIR"' EXIT
for run in $TESTS "$MAIN_TEST" "$SOFTWARE_TEST"; do
  backend=
  if [ "$run" = "$SOFTWARE_TEST" ]; then
    backend=software
  fi
  # shellcheck disable=SC2086 # a test and the functions it is asked to run
  set -- $run
  test=$1
  shift
  HOME="$HOME_DIR" XDG_CONFIG_HOME="$HOME_DIR/config" XDG_DATA_HOME="$HOME_DIR/data" \
    XDG_STATE_HOME="$HOME_DIR/state" XDG_CACHE_HOME="$HOME_DIR/cache" LOCALAPPDATA='' \
    HALVEX_SCREENSHOT_DIR="$OUT_DIR" QT_QUICK_CONTROLS_STYLE=Halvex.Style LIBGL_ALWAYS_SOFTWARE=1 \
    env ${backend:+QT_QUICK_BACKEND=$backend} \
    xvfb-run -a -s "-screen 0 1600x1200x24" "$BUILD_DIR/bin/$test" "$@"
done
ls -1 "$OUT_DIR"/*.png
