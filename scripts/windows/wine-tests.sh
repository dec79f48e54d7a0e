#!/bin/sh
# SPDX-License-Identifier: MIT
# The Windows build's unit and integration tests under Wine, run by ctest
# (the build's cross-compiling emulator is Wine) in a fresh Wine prefix, on a
# virtual display and in a network namespace of their own (tests that need
# the account server emulator are not built there: tests/CMakeLists.txt).
#
#   scripts/windows/wine-tests.sh WINDOWS_BUILD WORK_FOLDER [ctest arguments]
#
# scripts/windows-client.sh calls it. Prints ctest's summary and every
# failing test's output.
set -eu

if [ "${HALVEX_WINE_NETNS:-}" != 1 ]; then
  HALVEX_WINE_NETNS=1 exec unshare -n "$0" "$@"
fi
ip link set lo up

BUILD=$(realpath "$1")
WORK=$(realpath -m "$2")
shift 2
rm -rf "$WORK"
mkdir -p "$WORK"

QT=$(sed -n 's/^QT6_INSTALL_PREFIX:PATH=//p; s/^Qt6_DIR:PATH=\(.*\)\/lib\/cmake\/Qt6$/\1/p' "$BUILD/CMakeCache.txt" | head -1)
CXX=x86_64-w64-mingw32-g++-posix
# shellcheck disable=SC1003 # a backslash, not an escaped quote
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
# Qt's DLLs and MinGW's runtime, found through PATH as on a developer's machine.
runtime=""
for dll in libstdc++-6.dll libwinpthread-1.dll; do
  runtime="$runtime;$(winpath "$(dirname "$($CXX -print-file-name=$dll)")")"
done
WINEPATH="$(winpath "$QT/bin")$runtime"
export WINEPATH
export WINEPREFIX="$WORK/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export QT_FORCE_STDERR_LOGGING=1

display=91
while [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x900x24 -nolisten tcp > "$WORK/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY=":$display"
trap 'wineserver -k 2> /dev/null || true; kill $xvfb 2> /dev/null || true' EXIT

wineboot -i > "$WORK/wineboot.log" 2>&1
wineserver -p 2> /dev/null || true

REPORTS="$BUILD/test-reports"
rm -rf "$REPORTS"
mkdir -p "$REPORTS"
status=0
ctest --test-dir "$BUILD" --output-on-failure --timeout 300 "$@" > "$WORK/ctest.log" 2>&1 || status=1
grep -E '^ *[0-9]+/[0-9]+ Test +#' "$WORK/ctest.log" | sed 's/^ *//'
grep -E 'tests passed|tests failed' "$WORK/ctest.log" | tail -1
cat "$REPORTS"/*.txt 2> /dev/null | grep -E '^Totals: ' \
  | awk '{p += $2; f += $4; s += $6} END {printf "Qt Test functions in all: %d passed, %d failed, %d skipped\n", p, f, s}'
# What failed, from each report (a test killed at its timeout leaves what
# it had written).
for report in "$REPORTS"/*.txt; do
  [ -e "$report" ] || continue
  if grep -qE '^FAIL!|^QFATAL' "$report" || ! grep -q '^Totals: ' "$report"; then
    echo "--- $(basename "$report" .txt)"
    grep -E -A3 '^FAIL!|^QFATAL' "$report" | head -12
    grep -q '^Totals: ' "$report" || echo "    (no totals: ended early; last line: $(tail -1 "$report"))"
  fi
done
echo "full log: $WORK/ctest.log, reports: $REPORTS"
exit $status
