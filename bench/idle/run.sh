#!/bin/sh
# SPDX-License-Identifier: MIT
# What the client costs while nothing happens. The account server emulator
# (on the client's built-in address, 127.0.0.1:8787), the real client window
# signed in to the demo account and connected through the stand-in core:
# 60 s with the window shown, then 60 s with it hidden (closed to the tray);
# CPU per thread and peak memory, against an empty Qt Quick Controls window
# of the same size in the same run. Everything runs under Xvfb with Mesa's
# software renderer, as the tests do.
#
#   bench/idle/run.sh [seconds per phase, default 60]
#
# Goals: shown at most 0.3 % of one core, hidden at most 0.1 %; peak memory
# at most 1.3 x the empty window. The client picks its renderer itself (the
# software scene graph where there is no graphics hardware, as here), so the
# empty window is measured with both of Qt's renderers. CPU counts the
# client's threads and the child processes it has waited for. BUILD_DIR names the build folder;
# BENCH_NO_BUILD=1 measures it as it is (an older build, say); BENCH_MAPPINGS=1
# also prints the resident memory of each mapping.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD_DIR:-$root/build}
seconds=${1:-60}
if [ "${BENCH_NO_BUILD:-0}" != 1 ]; then
  cmake --build "$build" -j2 --target halvex halvex_core halvex-devserver empty_window >/dev/null
fi
for tool in xdotool secret-tool; do
  command -v $tool >/dev/null || { echo "bench/idle needs $tool (apt-get install xdotool libsecret-tools)" >&2; exit 2; }
done
if curl -s -o /dev/null "http://127.0.0.1:8787/"; then
  echo "127.0.0.1:8787 is taken (a demo running?); stop it first" >&2
  exit 2
fi

work=$(mktemp -d)
server=
trap 'if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi; rm -rf "$work"' EXIT INT TERM
mkdir -p "$work/config" "$work/data" "$work/runtime"
chmod 700 "$work/runtime"
"$build/bin/halvex-devserver" --port 8787 --data "$work/devserver.json" >"$work/devserver.log" 2>&1 &
server=$!
for _ in $(seq 50); do curl -s -o /dev/null "http://127.0.0.1:8787/" && break; sleep 0.1; done

export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime"
export LIBGL_ALWAYS_SOFTWARE=1 BENCH_MAPPINGS="${BENCH_MAPPINGS:-0}" BENCH_BUILD="$build" BENCH_WORK="$work" BENCH_SECONDS="$seconds"
dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" sh "$here/measure.sh"
