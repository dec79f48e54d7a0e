# SPDX-License-Identifier: MIT
# Every test executable links the whole client library statically. With the
# debug information inside each executable, a build tree held about 150 MB of
# it per test, over 10 GB in all, and linking spent most of its time copying
# it. Split DWARF keeps it in one .dwo file beside each object file instead;
# debuggers and the sanitizers' symbolizer find it there. GCC would still
# copy its name indexes for gdb into every executable (60 MB each here):
# they only speed up gdb's start, so they are left out.
option(HALVEX_SPLIT_DWARF "Keep debug information in .dwo files beside the objects" ON)

if(HALVEX_SPLIT_DWARF AND NOT WIN32 AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-gsplit-dwarf)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-gno-pubnames)
  endif()
endif()
