#!/bin/sh
# SPDX-License-Identifier: MIT
# The speed test engine's reported download rate through the stand-in core
# against a bare socket reader pulling the same download stream through the
# same core, in the same run (goal: engine >= 0.9 × bare).
#
#   bench/speedtest/run.sh [seconds per download, default 4] [rounds, default 5]
#
# BUILD_DIR names the build folder holding bin/libhalvex.so (default
# build beside this checkout's sources); the tool is built below it.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD_DIR:-$root/build}
seconds=${1:-4}
rounds=${2:-5}

core_lib="$build/bin/libhalvex.so"
if [ ! -f "$core_lib" ]; then
    echo "run.sh: $core_lib is missing; build the target halvex_core first" >&2
    exit 1
fi

tool_build="$build/bench-speedtest"
if ! { cmake -S "$here" -B "$tool_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        && cmake --build "$tool_build" -j2; } >"$build/bench-speedtest.log" 2>&1; then
    cat "$build/bench-speedtest.log" >&2
    echo "run.sh: building the benchmark tool failed" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
# The core logs like it does for the client; keep that log out of the home folder.
XDG_DATA_HOME="$work/data" LOCALAPPDATA="" "$tool_build/speedtest_bench" "$core_lib" "$seconds" "$rounds"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
