#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs what is needed, builds everything and runs every test.
# Tests that need a window run under Xvfb with Mesa; the secure-store tests
# get a live Secret Service from a throw-away session keyring.
set -eu
cd "$(dirname "$0")/.."

./scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" -j2

export LIBGL_ALWAYS_SOFTWARE=1
export BUILD_DIR
exec dbus-run-session -- sh -c '
  # A keyring of its own, so a login keyring left by the demo (another
  # password) cannot stay locked under the tests.
  KEYRING_HOME=$(mktemp -d)
  echo -n halvex-test | XDG_DATA_HOME="$KEYRING_HOME" \
    gnome-keyring-daemon --replace --unlock --components=secrets >/dev/null 2>&1
  sleep 1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j2 "$@"
' sh "$@"
