#!/bin/sh
# SPDX-License-Identifier: MIT
# SOCKS5 forwarding throughput on loopback: the stand-in core against
# microsocks, measured in the same run by the same client.
#
#   bench/core_socks/run.sh [bytes per case, default 1G] [rounds, default 3] [parallel streams, default 4]
#
# BUILD_DIR names the build folder that holds bin/libhalvex.so (default
# build beside this checkout's sources). The tool is compiled there.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD_DIR:-$root/build}
bytes=${1:-1G}
rounds=${2:-3}
streams=${3:-4}

core_lib="$build/bin/libhalvex.so"
if [ ! -f "$core_lib" ]; then
    echo "run.sh: $core_lib is missing; build the target halvex_core first" >&2
    exit 1
fi
if ! command -v microsocks >/dev/null 2>&1; then
    echo "run.sh: microsocks is missing; scripts/setup.sh installs it" >&2
    exit 1
fi

tool="$build/bench/socks_bench"
mkdir -p "$build/bench"
c++ -O2 -std=c++20 -pthread -o "$tool" "$here/socks_bench.cpp" -ldl

work=$(mktemp -d)
core_pid=""
micro_pid=""
finish() {
    for pid in $core_pid $micro_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap finish EXIT INT TERM

# The core logs like it does for the client; keep that log out of the home folder.
XDG_DATA_HOME="$work/data" LOCALAPPDATA="" \
    "$tool" host-core "$core_lib" 127.0.0.1:0 "$work/core.addr" &
core_pid=$!

micro_port=$("$tool" free-port)
microsocks -i 127.0.0.1 -p "$micro_port" >/dev/null 2>&1 &
micro_pid=$!

tries=0
while [ ! -s "$work/core.addr" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 50 ]; then
        echo "run.sh: the core did not start" >&2
        exit 1
    fi
    sleep 0.1
done
core_addr=$(cat "$work/core.addr")
"$tool" wait-port "127.0.0.1:$micro_port"

echo "bytes per case: $bytes, rounds: $rounds, parallel streams: $streams"
"$tool" compare "$bytes" "$rounds" "$streams" core="$core_addr" microsocks="127.0.0.1:$micro_port"
