#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs what is needed, builds everything and runs every test, twice:
#
#   build/           the product as shipped (RelWithDebInfo): every test
#   build-sanitize/  clang with AddressSanitizer + UndefinedBehaviorSanitizer
#                    and libFuzzer instrumentation: the unit and integration
#                    tests and the fuzz corpus replays (SANITIZE_UI=1 adds the
#                    UI tests), every finding fatal
#
# Tests that need a window run under Xvfb with Mesa; the secure-store tests
# get a live Secret Service from a throw-away session keyring.
#
#   SUITES=normal|sanitize|both (default both)
#   SANITIZE_UI=0|1 (default 0)
# Extra arguments go to both ctest runs (for example -R tst_bridge).
set -eu
cd "$(dirname "$0")/.."

./scripts/setup.sh
SUITES=${SUITES:-both}
BUILD_DIR=${BUILD_DIR:-build}
SANITIZE_DIR=${SANITIZE_DIR:-build-sanitize}
SANITIZE_UI=${SANITIZE_UI:-0}
export LIBGL_ALWAYS_SOFTWARE=1

# Runs ctest in a D-Bus session with its own unlocked keyring (so a login
# keyring left by the demo, with another password, cannot stay locked under
# the tests) and a virtual display.
run_ctest() {
  # Single quotes on purpose: the inner shell expands these.
  # shellcheck disable=SC2016
  dbus-run-session -- sh -c '
    KEYRING_HOME=$(mktemp -d)
    echo -n halvex-test | XDG_DATA_HOME="$KEYRING_HOME" \
      gnome-keyring-daemon --replace --unlock --components=secrets >/dev/null 2>&1
    sleep 1
    exec xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j2 "$@"
  ' sh "$@"
}

status=0
# The fast checkers (seconds each), and clazy after the build (about three
# minutes on two cores); clang-tidy (about eleven) does not fit beside the
# suites and runs in scripts/check-code.sh.
./scripts/check-format.sh || status=1
./scripts/check-shell.sh || status=1
if [ "$SUITES" != sanitize ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$BUILD_DIR" -j2
  ./scripts/check-qml.py "$BUILD_DIR" || status=1
  CHECKERS=clazy JOBS=2 ./scripts/check-code.sh "$BUILD_DIR" || status=1
  run_ctest --test-dir "$BUILD_DIR" "$@" || status=1
fi
if [ "$SUITES" != normal ]; then
  cmake -S . -B "$SANITIZE_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DHALVEX_SANITIZE=ON -DHALVEX_FUZZ=ON -DHALVEX_BUILD_BENCH=OFF \
    -DHALVEX_UI_TESTS="$([ "$SANITIZE_UI" = 1 ] && echo ON || echo OFF)"
  cmake --build "$SANITIZE_DIR" -j2
  run_ctest --test-dir "$SANITIZE_DIR" "$@" || status=1
fi
exit $status
