# SPDX-License-Identifier: MIT
# Instrumented builds. Included before any target is declared, so the flags
# reach every target: the client library, the core, the emulator, the fake
# cores and the tests.
#
#   HALVEX_SANITIZE  AddressSanitizer + UndefinedBehaviorSanitizer, every
#                    finding fatal (GCC or clang).
#   HALVEX_FUZZ      libFuzzer targets under fuzz/ (clang only); everything is
#                    built with coverage feedback so the fuzzers see into the
#                    client library.

option(HALVEX_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(HALVEX_FUZZ "Build the libFuzzer targets (clang only)" OFF)

if(HALVEX_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "HALVEX_FUZZ needs clang: -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
endif()

if(HALVEX_SANITIZE)
  set(halvex_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined
      -fno-omit-frame-pointer)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # clang 14 cannot emit the function-type check for coroutine bodies
    # ("Cannot represent a difference across sections"); the rest of UBSan stays.
    list(APPEND halvex_sanitize_flags -fno-sanitize=function)
  endif()
  add_compile_options(${halvex_sanitize_flags})
  add_link_options(${halvex_sanitize_flags})
endif()

if(HALVEX_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_link_options(-fsanitize=fuzzer-no-link)
endif()

# Reuse object files across build trees and branches when ccache is there.
find_program(HALVEX_CCACHE ccache)
if(HALVEX_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER ${HALVEX_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${HALVEX_CCACHE})
endif()
