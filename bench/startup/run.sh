#!/bin/sh
# SPDX-License-Identifier: MIT
# Cold start to the first frame and peak memory of the client's window
# against an empty Qt Quick Controls window built the same way, in one run
# (goal: at most 1.2 times on both). Each program starts, draws its first
# frame, saves a picture of it 500 ms later and quits. The first frame is
# the picture's write time less those 500 ms, counted from the launch;
# peak RSS comes from GNU time.
#
#   bench/startup/run.sh [rounds, default 5]
#
# BUILD_DIR names the build folder (default build beside the sources). The
# client picks the software scene graph where there is no graphics hardware
# (as under Xvfb); EMPTY_RENDERER=software draws the empty window that way
# too, for the like-for-like ratio.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD_DIR:-$root/build}
rounds=${1:-5}
cmake --build "$build" -j2 --target halvex empty_window halvex_core >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
mkdir -p "$work/config" "$work/data"

HALVEX_BENCH_EMPTY_ENV=""
if [ "${EMPTY_RENDERER:-}" = software ]; then HALVEX_BENCH_EMPTY_ENV="QT_QUICK_BACKEND=software"; fi
export HALVEX_BENCH_EMPTY_ENV
export LIBGL_ALWAYS_SOFTWARE=1 HALVEX_BENCH_WORK="$work" HALVEX_BENCH_BUILD="$build" HALVEX_BENCH_ROUNDS="$rounds"
# Single quotes on purpose: the inner shell expands these.
# shellcheck disable=SC2016
dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
  KEYRING_HOME=$(mktemp -d)
  echo -n bench | XDG_DATA_HOME="$KEYRING_HOME" gnome-keyring-daemon --replace --unlock --components=secrets >/dev/null 2>&1
  measure() {
    # $1 the picture the program writes, then the command; prints: first-frame-seconds peak-kB
    picture=$1; shift
    rm -f "$picture"
    launched=$(date +%s.%N)
    /usr/bin/time -f "%M" -o "$HALVEX_BENCH_WORK/time" env HOME="$HALVEX_BENCH_WORK" \
      XDG_CONFIG_HOME="$HALVEX_BENCH_WORK/config" XDG_DATA_HOME="$HALVEX_BENCH_WORK/data" "$@" >/dev/null 2>&1
    written=$(stat -c %.9Y "$picture")
    echo "$launched $written $(cat "$HALVEX_BENCH_WORK/time")" | awk "{printf \"%.3f %d\", \$2 - \$1 - 0.5, \$3}"
  }
  # A warm-up of each, so both read the same libraries from the page cache.
  measure "$HALVEX_BENCH_WORK/e.png" env $HALVEX_BENCH_EMPTY_ENV "$HALVEX_BENCH_BUILD/bin/empty_window" "$HALVEX_BENCH_WORK/e.png" >/dev/null
  measure "$HALVEX_BENCH_WORK/h.png" "$HALVEX_BENCH_BUILD/bin/halvex" --screenshot "$HALVEX_BENCH_WORK/h.png" >/dev/null
  echo "load before: $(cut -d" " -f1-3 /proc/loadavg)"
  i=1
  while [ $i -le "$HALVEX_BENCH_ROUNDS" ]; do
    e=$(measure "$HALVEX_BENCH_WORK/e.png" env $HALVEX_BENCH_EMPTY_ENV "$HALVEX_BENCH_BUILD/bin/empty_window" "$HALVEX_BENCH_WORK/e.png")
    h=$(measure "$HALVEX_BENCH_WORK/h.png" "$HALVEX_BENCH_BUILD/bin/halvex" --screenshot "$HALVEX_BENCH_WORK/h.png")
    echo "round $i  first frame: empty ${e% *} s, halvex ${h% *} s   peak: empty ${e#* } kB, halvex ${h#* } kB"
    echo "$e $h" >> "$HALVEX_BENCH_WORK/rounds"
    i=$((i + 1))
  done
  median() { cut -d" " -f"$1" "$HALVEX_BENCH_WORK/rounds" | sort -n | awk "{v[NR]=\$1} END {print v[int((NR+1)/2)]}"; }
  es=$(median 1); em=$(median 2); hs=$(median 3); hm=$(median 4)
  echo "median empty $es s $em kB, halvex $hs s $hm kB" \
       "ratio time $(echo "$hs $es" | awk "{printf \"%.2f\", \$1/\$2}")" \
       "memory $(echo "$hm $em" | awk "{printf \"%.2f\", \$1/\$2}") (goal <= 1.2)"
  echo "load after: $(cut -d" " -f1-3 /proc/loadavg)"
'
