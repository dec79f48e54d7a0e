#!/bin/sh
# SPDX-License-Identifier: MIT
# The Windows side, as far as a Linux machine takes it: installs MinGW-w64 and
# Wine, cross-builds the stand-in core as halvex.dll, the C program that drives
# its ABI, and the Win32 pieces of the client with their tests; compiles (does
# not link) the Qt side of the Windows host against the build machine's Qt
# headers; then runs every test under Wine in a throw-away prefix and prints
# a summary with the DLL's export table and the time each phase took.
#
#   BUILD_DIR (default build-windows)   JOBS (default 2)
# Extra arguments go to ctest (for example -R tst_win32_registry).
set -eu
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build-windows}
JOBS=${JOBS:-2}
PACKAGES="g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 cmake ninja-build qt6-base-dev qcoro-qt6-dev"

started=$(date +%s)
phase_started=$started
phase() {
  now=$(date +%s)
  printf '%s\t%ss\n' "$1" "$((now - phase_started))" >> "$TIMES"
  phase_started=$now
}

TIMES=$(mktemp)
LOG=$(mktemp)
WINEPREFIX=$(mktemp -d /tmp/halvex-wine.XXXXXX)
export WINEPREFIX
# Called by the trap below, which shellcheck does not follow.
# shellcheck disable=SC2317
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX" "$TIMES" "$LOG"
}
trap cleanup EXIT

# ---- packages ------------------------------------------------------------------
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
if [ -n "$missing" ]; then
  echo "windows-core: installing$missing"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  # shellcheck disable=SC2086
  $SUDO apt-get install -y -q $missing
else
  echo "windows-core: every package is installed"
fi
phase "packages"

# ---- build -------------------------------------------------------------------------
QT_HEADERS=$(qtpaths6 --query QT_INSTALL_HEADERS 2>/dev/null || echo /usr/include/x86_64-linux-gnu/qt6)
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DHALVEX_WINDOWS_NATIVE_ONLY=ON \
  -DHALVEX_HOST_QT_HEADERS="$QT_HEADERS" -DHALVEX_HOST_QCORO_HEADERS=/usr/include/qcoro6 > "$LOG" 2>&1 \
  || { cat "$LOG"; exit 1; }
if ! cmake --build "$BUILD_DIR" -j"$JOBS" > "$LOG" 2>&1; then
  cat "$LOG"
  exit 1
fi
warnings=$(grep -c "warning:" "$LOG" || true)
phase "build"

# ---- Wine ---------------------------------------------------------------------------
# A prefix of its own, no Mono or Gecko prompts, no display (Wine's null
# driver: message-only windows work, nothing is drawn), one server kept for
# all tests.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winex11.drv="
wineserver -p
wineboot -i > /dev/null 2>&1 || true
phase "wine prefix"

status=0
ctest --test-dir "$BUILD_DIR" -V "$@" > "$LOG" 2>&1 || status=1
phase "tests under wine"

# ---- summary ------------------------------------------------------------------------------
echo
echo "== halvex.dll export table"
x86_64-w64-mingw32-objdump -p "$BUILD_DIR/bin/halvex.dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p'
echo "== halvex.dll imports (no MinGW runtime DLL needed)"
x86_64-w64-mingw32-objdump -p "$BUILD_DIR/bin/halvex.dll" | grep "DLL Name" | sed 's/^[[:space:]]*/  /'
echo
echo "== tests under $(wine --version 2>/dev/null)"
grep -E '^[0-9]+: +FAIL' "$LOG" || true
grep -E 'Test +#[0-9]+: ' "$LOG" || true
grep -E '^[0-9]+: [0-9]+ passed, [0-9]+ failed' "$LOG" \
  | awk '{p += $2; f += $4} END {printf "in all tests: %d passed, %d failed\n", p, f}'
grep -E 'tests passed|tests failed' "$LOG" | tail -1
[ "$status" -eq 0 ] || { echo; echo "== failing output"; cat "$LOG"; }
echo
echo "== compiler warnings in the build: $warnings"
echo "== time"
cat "$TIMES"
echo "total	$(( $(date +%s) - started ))s"
exit $status
