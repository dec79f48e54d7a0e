#!/bin/sh
# SPDX-License-Identifier: MIT
# The whole Windows client from this tree, on a Linux machine: halvex.exe and
# halvex.dll cross-built with MinGW-w64 against a Qt for Windows, laid out as
# a folder that runs on its own, used under Wine as a user would
# (scripts/windows-wine-run.sh), its tests run under Wine, and the NSIS
# installer installed, started and uninstalled under Wine.
#
#   HALVEX_QT_MINGW=<Qt folder or its .tar.xz> scripts/windows-client.sh [STEP...]
#
# STEP: build, deploy, wine, tests, installer (default: all, in that order).
# HALVEX_QT_MINGW names the Qt 6.4.2 MinGW-w64 build; an archive is unpacked
# into the build folder once. Unset, scripts/windows-qt.sh makes one from
# Debian's source packages (up to an hour) into BUILD_DIR/qt-build.
#   BUILD_DIR (default build-windows-client)   JOBS (default: processors)
# Not part of scripts/test.sh. Needs the packages listed below; it says
# which are missing and how to install them rather than installing them.
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)

BUILD_DIR=$(realpath -m "${BUILD_DIR:-build-windows-client}")
JOBS=${JOBS:-$(nproc)}
STEPS=${*:-build deploy wine tests installer}
VERSION=$(sed -n 's/^project(halvex VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

PACKAGES="g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
mingw-w64-x86-64-dev wine64 nsis librsvg2-bin xvfb xdotool curl iso-flags-svg cmake ninja-build
qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools qt6-shadertools-dev"

started=$(date +%s)
phase_started=$started
phase() {
  now=$(date +%s)
  echo "== $1: $((now - phase_started)) s"
  phase_started=$now
}

# ---- packages -----------------------------------------------------------------
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2> /dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "windows-client: missing Debian packages:$missing"
  echo "install them with: apt-get install$missing"
  exit 1
fi

# ---- the Qt for Windows ----------------------------------------------------------
# Without one, scripts/windows-qt.sh makes it from Debian's source packages
# into the build folder; later runs find it there.
if [ -z "${HALVEX_QT_MINGW:-}" ]; then
  QT_WORK="$BUILD_DIR/qt-build"
  HALVEX_QT_MINGW="$QT_WORK/qt6.4.2-mingw-w64.tar.xz"
  if [ -e "$HALVEX_QT_MINGW" ]; then
    echo "windows-client: HALVEX_QT_MINGW not set; using the Qt built earlier, $HALVEX_QT_MINGW"
  else
    echo "windows-client: HALVEX_QT_MINGW not set: building Qt 6.4.2 for Windows from Debian's"
    echo "  source packages with scripts/windows-qt.sh, $JOBS jobs (JOBS=...). This takes up to an"
    echo "  hour on many cores (21 minutes on 15), several on 2, and about 6 GB of disk while it runs. The result:"
    echo "  $HALVEX_QT_MINGW; later runs of this script reuse it, and"
    echo "  HALVEX_QT_MINGW=$HALVEX_QT_MINGW names it elsewhere."
    WORK_DIR="$QT_WORK" JOBS="$JOBS" scripts/windows-qt.sh "$HALVEX_QT_MINGW"
  fi
fi
case "$HALVEX_QT_MINGW" in
  *.tar.xz)
    QT="$BUILD_DIR/qt/$(basename "$HALVEX_QT_MINGW" .tar.xz)"
    if [ ! -x "$QT/bin/qt-cmake" ]; then
      echo "windows-client: unpacking $HALVEX_QT_MINGW"
      mkdir -p "$BUILD_DIR/qt"
      tar -C "$BUILD_DIR/qt" -xJf "$HALVEX_QT_MINGW"
    fi ;;
  *) QT=$(realpath "$HALVEX_QT_MINGW") ;;
esac
[ -x "$QT/bin/qt-cmake" ] || { echo "windows-client: no bin/qt-cmake in $QT"; exit 1; }

WIN_BUILD="$BUILD_DIR/windows"
HOST_BUILD="$BUILD_DIR/host"
APP="$BUILD_DIR/deploy/Halvex"
DEVSERVER="$HOST_BUILD/bin/halvex-devserver"
GRAB="$BUILD_DIR/grab-display"
status=0

for step in $STEPS; do
  case "$step" in
  build)
    # The Windows client, its core and its tests ...
    PKG_CONFIG_LIBDIR="$QT/lib/pkgconfig" "$QT/bin/qt-cmake" -S . -B "$WIN_BUILD" -G Ninja \
      -DCMAKE_BUILD_TYPE=Release -DHALVEX_BUILD_BENCH=OFF -DHALVEX_UI_TESTS=OFF \
      > "$BUILD_DIR/configure.log" 2>&1 \
      || { cat "$BUILD_DIR/configure.log"; exit 1; }
    cmake --build "$WIN_BUILD" -j"$JOBS" > "$BUILD_DIR/build.log" 2>&1 \
      || { tail -50 "$BUILD_DIR/build.log"; exit 1; }
    echo "windows build: $(grep -c 'warning:' "$BUILD_DIR/build.log" || true) compiler warnings"
    grep -o 'Tests built but not run.*' "$BUILD_DIR/configure.log" || true
    # ... and for the Linux side of the Wine run: the emulator and the
    # picture taker.
    cmake -S . -B "$HOST_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHALVEX_BUILD_TESTS=OFF \
      -DHALVEX_BUILD_BENCH=OFF > "$BUILD_DIR/host-configure.log" 2>&1 \
      || { cat "$BUILD_DIR/host-configure.log"; exit 1; }
    cmake --build "$HOST_BUILD" -j"$JOBS" --target halvex-devserver > "$BUILD_DIR/host-build.log" 2>&1 \
      || { tail -50 "$BUILD_DIR/host-build.log"; exit 1; }
    # shellcheck disable=SC2046
    g++ -std=c++17 -O1 -fPIC scripts/windows/grab-display.cpp -o "$GRAB" $(pkg-config --cflags --libs Qt6Gui)
    for f in halvex.exe halvex.dll halvex_scanner.dll; do
      printf '  %-20s %s bytes\n' "$f" "$(stat -c %s "$WIN_BUILD/bin/$f")"
    done
    echo "  halvex.dll imports: $(x86_64-w64-mingw32-objdump -p "$WIN_BUILD/bin/halvex.dll" \
      | sed -n 's/.*DLL Name: //p' | tr '\n' ' ')"
    phase build ;;

  deploy)
    rm -rf "$APP"
    cmake --install "$WIN_BUILD" --prefix "$APP" --strip > "$BUILD_DIR/deploy.log" 2>&1 \
      || { cat "$BUILD_DIR/deploy.log"; exit 1; }
    grep -E "^-- (Deployed|From Windows)" "$BUILD_DIR/deploy.log" | cut -c1-300
    echo "deployed folder: $(du -sh "$APP" | cut -f1), $(find "$APP" -type f | wc -l) files, $APP"
    phase deploy ;;

  wine)
    scripts/windows-wine-run.sh "$APP" "$DEVSERVER" "$GRAB" "$BUILD_DIR/wine-run" || status=1
    phase "wine session" ;;

  tests)
    scripts/windows/wine-tests.sh "$WIN_BUILD" "$BUILD_DIR/wine-tests" -j"$JOBS" || status=1
    phase "tests under wine" ;;

  installer)
    (cd "$WIN_BUILD" && cpack -G NSIS > "$BUILD_DIR/cpack.log" 2>&1) \
      || { tail -40 "$BUILD_DIR/cpack.log"; exit 1; }
    SETUP="$WIN_BUILD/halvex-$VERSION-setup.exe"
    echo "installer: $(du -h "$SETUP" | cut -f1) $SETUP"
    scripts/windows/installer-round-trip.sh "$SETUP" "$BUILD_DIR/installer-run" || status=1
    phase "installer round trip" ;;

  *) echo "windows-client: unknown step $step"; exit 2 ;;
  esac
done
echo "== total: $(($(date +%s) - started)) s"
cd "$ROOT"
exit $status
