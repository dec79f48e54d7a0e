#!/bin/sh
# SPDX-License-Identifier: MIT
# Fails when a C++ file under src/, core/, devserver/, tests/, bench/ or fuzz/
# is not laid out as .clang-format says. Fix with:
#   clang-format -i $(git ls-files '*.cpp' '*.h')
# Needs clang-format 14 (Debian 12); other versions lay some lines out
# differently.
set -eu
cd "$(dirname "$0")/.."

git ls-files -z -- 'src/*.cpp' 'src/*.h' 'core/*.cpp' 'core/*.h' \
  'devserver/*.cpp' 'devserver/*.h' 'tests/*.cpp' 'tests/*.h' \
  'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h' |
  xargs -0 -P "$(nproc)" -n 40 clang-format --dry-run --Werror
