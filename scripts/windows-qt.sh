#!/bin/sh
# SPDX-License-Identifier: MIT
# Qt 6.4.2 for 64-bit Windows (MinGW-w64), cross-built on Debian 12 from
# Debian's own source packages, with the other libraries the Windows client
# links (QtKeychain, QCoro, ZXing-C++, qrcodegen), packed as one relocatable
# folder in a .tar.xz that scripts/windows-client.sh takes as HALVEX_QT_MINGW.
#
#   scripts/windows-qt.sh [ARCHIVE]
#
# ARCHIVE (default: $WORK_DIR/qt6.4.2-mingw-w64.tar.xz) is where the result
# goes; its folder inside is always qt6.4.2-mingw-w64/.
#   WORK_DIR (default qt-build)   JOBS (default: processors)
#   KEEP_WORK=1 keeps the unpacked prefix and the downloads beside the archive.
# It takes up to an hour of compiling on a many-core machine (21 minutes on
# 15 busy cores with JOBS=6; qtbase and qtdeclarative are most of it), several
# hours on 2. Each library is built, installed into the
# prefix under WORK_DIR and its source and build folders removed at once
# (several GB each), so a run that stops resumes with the next library;
# WORK_DIR/stamps says which are done. Needs about 6 GB free while it runs
# (5.7 GB at most, measured).
#
# The host tools (moc, rcc, qmlcachegen, qsb, ...) are Debian's Qt 6.4.2
# packages, which the Linux build installs anyway: a cross build of Qt takes
# them from QT_HOST_PATH=/usr instead of building its own.
# Sources come through a private apt state (lists, sources, cache under
# WORK_DIR), so the machine's own apt configuration is neither read nor
# changed and no root is needed.
set -eu
NAME=qt6.4.2-mingw-w64
# ARCHIVE is taken from where the caller stands, WORK_DIR from the tree's top.
[ -z "${1:-}" ] || ARCHIVE=$(realpath -m "$1")
cd "$(dirname "$0")/.."
ROOT=$(pwd)

WORK_DIR=$(realpath -m "${WORK_DIR:-qt-build}")
ARCHIVE=${ARCHIVE:-$WORK_DIR/$NAME.tar.xz}
JOBS=${JOBS:-$(nproc)}
PREFIX="$WORK_DIR/$NAME"
PATCHES="$ROOT/scripts/windows-qt"
SRC="$WORK_DIR/src"
STAMPS="$WORK_DIR/stamps"
# Debian's source package names, in build order (each needs those before it).
COMPONENTS="qt6-base qt6-shadertools qt6-declarative qt6-multimedia qtkeychain qcoro zxing-cpp qr-code-generator"

PACKAGES="g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
mingw-w64-x86-64-dev qt6-base-dev-tools qt6-declarative-dev-tools qt6-shadertools-dev
cmake ninja-build dpkg-dev xz-utils patch debian-archive-keyring"

started=$(date +%s)
phase_started=$started
phase() {
  now=$(date +%s)
  echo "== $1: $((now - phase_started)) s ($(df -h --output=avail "$WORK_DIR" | tail -1 | tr -d ' ') free)"
  phase_started=$now
}

check_packages() {
  missing=""
  for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2> /dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
  if [ -n "$missing" ]; then
    echo "windows-qt: missing Debian packages:$missing"
    echo "install them with: apt-get install$missing"
    exit 1
  fi
  # The cross build runs the host's moc, rcc, qmlcachegen ...: they must be
  # the same Qt version as the sources.
  host=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
  case "$host" in
    6.4.2*) ;;
    *) echo "windows-qt: the host Qt tools are $host; this builds Qt 6.4.2 and needs its host tools"; exit 1 ;;
  esac
}

# apt with its own lists, source entries and cache under WORK_DIR.
private_apt() {
  apt-get -o Dir::State::Lists="$WORK_DIR/apt/lists" -o Dir::Etc::SourceParts="$WORK_DIR/apt/parts" \
    -o Dir::Etc::SourceList=/dev/null -o Dir::Cache="$WORK_DIR/apt/cache" "$@"
}

fetch_sources() {
  mkdir -p "$WORK_DIR/apt/lists/partial" "$WORK_DIR/apt/parts" "$WORK_DIR/apt/cache" "$WORK_DIR/sources"
  cat > "$WORK_DIR/apt/parts/debian-src.sources" << 'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  private_apt update > "$WORK_DIR/apt-update.log" 2>&1 \
    || { cat "$WORK_DIR/apt-update.log"; echo "windows-qt: apt-get update of the source lists failed"; exit 1; }
  # shellcheck disable=SC2086
  (cd "$WORK_DIR/sources" && private_apt source --download-only $COMPONENTS) > "$WORK_DIR/apt-source.log" 2>&1 \
    || { cat "$WORK_DIR/apt-source.log"; echo "windows-qt: apt-get source failed"; exit 1; }
  for dsc in "$WORK_DIR/sources"/*.dsc; do echo "  $(basename "$dsc")"; done
}

# Unpacks a source package with Debian's own patches applied (for qtbase they
# include the security fixes of bookworm), then ours for this cross build.
unpack() {
  rm -rf "${SRC:?}/$1"
  mkdir -p "$SRC"
  set -- "$1" "$2" "$WORK_DIR/sources/$1"_*.dsc
  dsc=$3
  dpkg-source --no-check -x "$dsc" "$SRC/$1" > "$WORK_DIR/logs/$1-unpack.log" 2>&1 \
    || { cat "$WORK_DIR/logs/$1-unpack.log"; exit 1; }
  for p in "$PATCHES/$2"-*.patch; do
    [ -e "$p" ] || continue
    echo "  applying $(basename "$p")"
    patch -d "$SRC/$1" -p1 < "$p" > "$WORK_DIR/logs/$1-patch.log" 2>&1 \
      || { cat "$WORK_DIR/logs/$1-patch.log"; exit 1; }
  done
}

# Configures, builds and installs one CMake project into the prefix; its
# source and build folders are removed afterwards: disk is the scarce part.
build_cmake() {
  pkg=$1; cmake=$2; shift 2
  log="$WORK_DIR/logs/$pkg.log"
  echo "  configuring, building and installing $pkg (log: $log)"
  {
    "$cmake" -S "$SRC/$pkg" -B "$WORK_DIR/build-$pkg" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$PREFIX" "$@" \
      && nice -n 10 cmake --build "$WORK_DIR/build-$pkg" -j"$JOBS" \
      && cmake --install "$WORK_DIR/build-$pkg"
  } > "$log" 2>&1 || { tail -60 "$log"; echo "windows-qt: $pkg failed (whole log: $log)"; exit 1; }
  rm -rf "${SRC:?}/$pkg" "$WORK_DIR/build-$pkg"
}

build_qt6_base() {
  unpack qt6-base qtbase
  # Building qtbase itself needs the prefix in the find root (later modules
  # get it from the installed qt.toolchain.cmake).
  mkdir -p "$PREFIX/lib/cmake"
  cp "$PATCHES/mingw-w64-x86_64.cmake" "$PREFIX/lib/cmake/"
  printf 'include(%s)\nlist(APPEND CMAKE_FIND_ROOT_PATH %s)\n' \
    "$PREFIX/lib/cmake/mingw-w64-x86_64.cmake" "$PREFIX" > "$WORK_DIR/qtbase-toolchain.cmake"
  # Debian's +dfsg tarball drops src/3rdparty/wintab, so tablet events stay
  # off; OpenGL stays on (dynamic): without it the 6.4.2 Windows platform
  # plugin does not compile (qwindowswindow.cpp uses QOpenGLStaticContext
  # unguarded). TLS through Schannel, so no OpenSSL is needed.
  build_cmake qt6-base cmake -DCMAKE_TOOLCHAIN_FILE="$WORK_DIR/qtbase-toolchain.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DFEATURE_sql=OFF -DFEATURE_printsupport=OFF -DFEATURE_dbus=OFF -DINPUT_openssl=no \
    -DFEATURE_schannel=ON -DFEATURE_tabletevent=OFF
  # The installed toolchain names the toolchain file by its absolute path in
  # WORK_DIR; relative to itself, the folder can be unpacked anywhere.
  # shellcheck disable=SC2016
  sed -i 's#^set(__qt_initially_configured_toolchain_file ".*")#set(__qt_initially_configured_toolchain_file "${CMAKE_CURRENT_LIST_DIR}/../mingw-w64-x86_64.cmake")#' \
    "$PREFIX/lib/cmake/Qt6/qt.toolchain.cmake"
  grep -q 'CMAKE_CURRENT_LIST_DIR}/../mingw-w64-x86_64.cmake' "$PREFIX/lib/cmake/Qt6/qt.toolchain.cmake" \
    || { echo "windows-qt: could not make qt.toolchain.cmake relocatable"; exit 1; }
}

# A Qt module: source package, prefix of our patches for it, CMake options.
qt_module() {
  module=$1
  unpack "$module" "$2"
  shift 2
  build_cmake "$module" "$PREFIX/bin/qt-cmake" -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF "$@"
}

build_qtkeychain() {
  unpack qtkeychain qtkeychain
  build_cmake qtkeychain "$PREFIX/bin/qt-cmake" -DBUILD_WITH_QT6=ON -DBUILD_TRANSLATIONS=OFF \
    -DBUILD_TEST_APPLICATION=OFF
}
build_qcoro() {
  unpack qcoro qcoro
  build_cmake qcoro "$PREFIX/bin/qt-cmake" -DUSE_QT_VERSION=6 -DQCORO_WITH_QTDBUS=OFF \
    -DQCORO_WITH_QTWEBSOCKETS=OFF -DQCORO_BUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF
}
build_zxing_cpp() {
  unpack zxing-cpp zxing
  build_cmake zxing-cpp "$PREFIX/bin/qt-cmake" -DBUILD_EXAMPLES=OFF -DBUILD_BLACKBOX_TESTS=OFF \
    -DBUILD_UNIT_TESTS=OFF
}
# qrcodegen's C++ part is one file; its own Makefile builds for the host only.
build_qr_code_generator() {
  unpack qr-code-generator qrcodegen
  dir="$SRC/qr-code-generator/cpp"
  version=$(sed -n 's/^Version: \([0-9.]*\).*/\1/p' "$WORK_DIR/sources"/qr-code-generator_*.dsc)
  x86_64-w64-mingw32-g++-posix -O2 -std=c++17 -c "$dir/qrcodegen.cpp" -o "$dir/qrcodegen.o"
  x86_64-w64-mingw32-ar rcs "$PREFIX/lib/libqrcodegencpp.a" "$dir/qrcodegen.o"
  mkdir -p "$PREFIX/include/qrcodegen" "$PREFIX/lib/pkgconfig"
  cp "$dir/qrcodegen.hpp" "$PREFIX/include/qrcodegen/"
  sed "s/@VERSION@/$version/" "$PATCHES/qrcodegencpp.pc.in" > "$PREFIX/lib/pkgconfig/qrcodegencpp.pc"
  rm -rf "${SRC:?}/qr-code-generator"
}

# Qt's .pc files name the prefix by the absolute path it was built in; relative
# to the file itself they keep working wherever the folder is unpacked. doc/
# holds only qdoc's configuration, which nothing here uses.
relocate() {
  for pc in "$PREFIX"/lib/pkgconfig/*.pc; do
    sed -i "s#^prefix=$PREFIX\$#prefix=\${pcfiledir}/../..#" "$pc"
  done
  ! grep -l "$PREFIX" "$PREFIX"/lib/pkgconfig/*.pc \
    || { echo "windows-qt: the .pc files above still name $PREFIX"; exit 1; }
  rm -rf "$PREFIX/doc"
}

pack() {
  relocate
  echo "  packing $ARCHIVE"
  mkdir -p "$(dirname "$ARCHIVE")"
  tar -C "$WORK_DIR" -cf - "$NAME" | nice -n 10 xz -T"$JOBS" -9 > "$ARCHIVE.part"
  mv "$ARCHIVE.part" "$ARCHIVE"
  echo "windows-qt: $ARCHIVE ($(du -h "$ARCHIVE" | cut -f1); $(du -sh "$PREFIX" | cut -f1) unpacked," \
    "$(find "$PREFIX" -type f | wc -l) files)"
  echo "use it with: HALVEX_QT_MINGW=$ARCHIVE scripts/windows-client.sh"
  # Only the archive is kept: the unpacked prefix and the downloads are
  # another 350 MB, and the stamps would be wrong without the prefix.
  if [ -z "${KEEP_WORK:-}" ]; then
    rm -rf "$PREFIX" "$WORK_DIR/sources" "$WORK_DIR/apt" "$SRC" "$STAMPS" "$WORK_DIR/qtbase-toolchain.cmake"
  fi
}

main() {
  check_packages
  echo "windows-qt: building Qt 6.4.2 for Windows in $WORK_DIR with $JOBS jobs;" \
    "this takes up to an hour on many cores (21 minutes on 15 with 6 jobs), hours on 2;" \
    "the result goes to $ARCHIVE"
  mkdir -p "$WORK_DIR/logs" "$STAMPS"
  if [ ! -e "$STAMPS/sources" ]; then
    fetch_sources
    touch "$STAMPS/sources"
  fi
  phase "sources"
  for c in $COMPONENTS; do
    if [ -e "$STAMPS/$c" ]; then
      echo "  $c: already in $PREFIX"
      continue
    fi
    echo "-- $c"
    case "$c" in
      qt6-base) build_qt6_base ;;
      qt6-shadertools) qt_module qt6-shadertools qtshadertools ;;
      qt6-declarative) qt_module qt6-declarative qtdeclarative ;;
      # Needs qtshadertools; the Media Foundation names it looks for are
      # patched to MinGW's lower-case ones.
      qt6-multimedia) qt_module qt6-multimedia qtmultimedia ;;
      qtkeychain) build_qtkeychain ;;
      qcoro) build_qcoro ;;
      zxing-cpp) build_zxing_cpp ;;
      qr-code-generator) build_qr_code_generator ;;
    esac
    touch "$STAMPS/$c"
    phase "$c"
  done
  pack
  phase "archive"
  echo "== total: $(($(date +%s) - started)) s"
}

# The whole script is read before anything runs, so editing the file during
# an hour-long run does not change the run.
main "$@"
exit
