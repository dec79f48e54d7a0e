#!/bin/sh
# SPDX-License-Identifier: MIT
# clang-tidy (.clang-tidy) and clazy over every translation unit of src/,
# core/ and devserver/, from the compile_commands.json of a configured build
# (default build/). Any finding fails. The test command runs the clazy half
# (about 3 minutes on two cores); clang-tidy takes about 11 and does not fit
# beside the suites (see the README), so run it before you push:
#
#   ./scripts/check-code.sh [BUILD_DIR]
#
# CHECKERS=tidy|clazy|both (default both); JOBS (default: every core).
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
CHECKERS=${CHECKERS:-both}
JOBS=${JOBS:-$(nproc)}

# clazy: level 1, plus missing-qobject-macro from level 2 (a QObject
# subclass without it answers qobject_cast and metaObject() as its base).
# Left out of level 1:
#   non-pod-global-static: the application's few constant strings are built
#     once at start-up, which costs microseconds; only a library loaded into
#     other programs would care.
#   qstring-ref: it proposes QString::midRef(), which Qt 6 no longer has.
CLAZY_CHECKS=level1,missing-qobject-macro,no-non-pod-global-static,no-qstring-ref

if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
# moc, the QML type registrations and the generated tables must exist for
# the sources to parse.
cmake --build "$BUILD_DIR" -j"$JOBS"

sources=$(mktemp)
trap 'rm -f "$sources"' EXIT
python3 - "$BUILD_DIR/compile_commands.json" "$PWD" > "$sources" <<'PY'
import json, re, sys
root = sys.argv[2].rstrip("/") + "/"
for entry in json.load(open(sys.argv[1])):
    name = entry["file"]
    if re.match(re.escape(root) + r"(src|core|devserver)/.*\.cpp$", name):
        print(name)
PY

status=0
if [ "$CHECKERS" != clazy ]; then
  echo "clang-tidy over $(wc -l < "$sources") files"
  # Headers of this tree only, not the generated ones under the build.
  xargs -P "$JOBS" -n 4 clang-tidy -p "$BUILD_DIR" --quiet --use-color=false \
    --header-filter="^$PWD/(src|core|devserver)/" < "$sources" || status=1
fi
if [ "$CHECKERS" != tidy ]; then
  echo "clazy over $(wc -l < "$sources") files"
  # clazy exits 0 on its own warnings; the build's other warnings are not
  # its business, so only its tagged ones count.
  report=$(mktemp)
  xargs -P "$JOBS" -n 4 clazy-standalone -p "$BUILD_DIR" -checks="$CLAZY_CHECKS" \
    -header-filter="^$PWD/(src|core|devserver)/" < "$sources" > "$report" 2>&1 || status=1
  cat "$report"
  if grep -q -- '\[-Wclazy-' "$report"; then status=1; fi
  rm -f "$report"
fi
exit $status
