# SPDX-License-Identifier: MIT
# Where Qt SVG is missing (the Windows build), the client's SVG icons are
# rasterised at build time by the host's rsvg-convert (librsvg2-bin) and
# bundled beside where the SVG would be, at 1 to 4 times their own size:
#
#   :/Halvex/<folder>/<name>.svg  ->  :/Halvex/<folder>/<name>@<n>x.png
#
# The icon provider (src/theme/IconRasterPng.cpp) picks the smallest that
# covers the size asked for; the icons are black shapes that QML tints at run
# time, so nothing about their colour is decided here.
include_guard(GLOBAL)

set(HALVEX_RASTER_ICON_SCALES 1 2 3 4)

# halvex_add_raster_icons(<target> <source folder> <svg paths relative to it>...)
function(halvex_add_raster_icons target source_dir)
  find_program(HALVEX_RSVG_CONVERT rsvg-convert)
  if(NOT HALVEX_RSVG_CONVERT)
    message(FATAL_ERROR "Icons without Qt SVG need rsvg-convert: install the Debian package librsvg2-bin")
  endif()
  set(out_root ${CMAKE_CURRENT_BINARY_DIR}/raster-icons)
  set(pngs)
  foreach(svg IN LISTS ARGN)
    string(REGEX REPLACE "\\.svg$" "" stem "${svg}")
    get_filename_component(folder "${out_root}/${stem}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    set(outputs)
    set(commands)
    foreach(scale IN LISTS HALVEX_RASTER_ICON_SCALES)
      set(png "${out_root}/${stem}@${scale}x.png")
      list(APPEND outputs "${png}")
      list(APPEND commands COMMAND "${HALVEX_RSVG_CONVERT}" --zoom ${scale} --output "${png}"
                                   "${source_dir}/${svg}")
    endforeach()
    add_custom_command(OUTPUT ${outputs}
      ${commands}
      DEPENDS "${source_dir}/${svg}"
      COMMENT "Rasterising icon ${svg}"
      VERBATIM)
    list(APPEND pngs ${outputs})
  endforeach()
  qt_add_resources(${target} halvex_raster_icons
    PREFIX /Halvex
    BASE "${out_root}"
    FILES ${pngs})
endfunction()
