#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs what is needed, builds the product and runs the demo: the account
# server emulator on 127.0.0.1:8787, the stand-in core and the client.
set -eu
cd "$(dirname "$0")/.."

./scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" -j2 --target halvex halvex_core halvex-devserver

DATA_DIR=${HALVEX_DEMO_DATA:-$HOME/.local/share/halvex-demo}
mkdir -p "$DATA_DIR"
chmod 700 "$DATA_DIR"

"$BUILD_DIR/bin/halvex-devserver" --port 8787 --data "$DATA_DIR/devserver.json" &
SERVER_PID=$!
trap 'kill $SERVER_PID 2>/dev/null || true' EXIT INT TERM

echo "Demo account: demo@halvex.test / demo-password-1"
export LIBGL_ALWAYS_SOFTWARE="${LIBGL_ALWAYS_SOFTWARE:-}"
# The demo's own keyring (in its data folder, so a keyring of the user's
# with another password never stays locked) keeps a signed-in session
# across client restarts.
export HALVEX_DEMO_KEYRING="$DATA_DIR/keyring"
mkdir -p "$HALVEX_DEMO_KEYRING"
# Single quotes on purpose: the inner shell expands these.
# shellcheck disable=SC2016
RUN_CLIENT='echo -n halvex-demo | XDG_DATA_HOME="$HALVEX_DEMO_KEYRING" gnome-keyring-daemon --replace --unlock --components=secrets >/dev/null 2>&1; sleep 1; exec "$0" "$@"'
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  dbus-run-session -- sh -c "$RUN_CLIENT" "$BUILD_DIR/bin/halvex" "$@"
else
  echo "No display found: running the client on a virtual display (Xvfb)."
  echo "Pass --screenshot FILE to save what it shows."
  dbus-run-session -- sh -c "$RUN_CLIENT" xvfb-run -a -s "-screen 0 1280x900x24" "$BUILD_DIR/bin/halvex" "$@"
fi
