#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a UI test on a virtual display of its own. The tests of a run would
# otherwise share one display, and with it the clipboard and the keyboard
# focus: a window another test shows takes the focus from the one a test is
# typing into, and a copy in one test lands in another's paste.
#
#   own_display.sh test-binary [arguments]
#
# HALVEX_DISPLAY_SIZE (WxH, default 1280x1024) sizes the screen, for tests
# whose windows are larger in device pixels (a scale factor of 2).
set -u
size=${HALVEX_DISPLAY_SIZE:-1280x1024}

number=$(mktemp)
# Xvfb picks a free display itself and writes its number once it accepts
# clients.
env -u LD_PRELOAD Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$number" >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; rm -f "$number"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

waited=0
while [ ! -s "$number" ]; do
  if ! kill -0 "$server" 2>/dev/null || [ "$waited" -ge 200 ]; then
    echo "own_display.sh: Xvfb did not start" >&2
    exit 1
  fi
  sleep 0.05
  waited=$((waited + 1))
done
DISPLAY=:$(head -n 1 "$number")
export DISPLAY
"$@"
