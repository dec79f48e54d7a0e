# SPDX-License-Identifier: MIT
# Install step of the Windows build (packaging/CMakeLists.txt runs it after
# the client's own files): makes the installed folder runnable on its own, as
# windeployqt would. It copies
#
#   - the QML modules the client's QML imports (found by the host's
#     qmlimportscanner in the Windows Qt's qml/ folder), without the controls
#     styles the client never selects;
#   - the Qt plugins it loads: the windows platform, TLS over Schannel, the
#     JPEG/GIF/ICO readers (the scanner's image files), Media Foundation (the
#     scanner's camera);
#   - every DLL these and the client's own binaries import, from the Qt's bin/
#     and the MinGW runtime folders, walked with objdump; what is found in
#     neither must be a DLL of Windows itself, else the step fails;
#   - qt.conf, so Qt looks for plugins and modules only inside the folder.
#
# Set by the caller: HALVEX_DEPLOY_QT_PREFIX, HALVEX_DEPLOY_RUNTIME_DIRS,
# HALVEX_DEPLOY_OBJDUMP, HALVEX_DEPLOY_STRIP, HALVEX_DEPLOY_QMLIMPORTSCANNER,
# HALVEX_DEPLOY_QML_ROOT.
cmake_minimum_required(VERSION 3.25)

set(app_dir "${CMAKE_INSTALL_PREFIX}")
if(DEFINED ENV{DESTDIR})
  set(app_dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
endif()
set(qt "${HALVEX_DEPLOY_QT_PREFIX}")

# Styles QtQuick.Controls may import (all optional in its qmldir) that the
# client never selects: Halvex.Style sits on Material, Material on Basic.
set(unused_modules
  QtQuick.Controls.Fusion QtQuick.Controls.Fusion.impl QtQuick.Controls.Imagine
  QtQuick.Controls.Imagine.impl QtQuick.Controls.Universal QtQuick.Controls.Universal.impl
  QtQuick.Controls.Windows QtQuick.NativeStyle)

set(plugins
  platforms/qwindows.dll
  tls/qschannelbackend.dll tls/qcertonlybackend.dll
  imageformats/qjpeg.dll imageformats/qgif.dll imageformats/qico.dll
  multimedia/windowsmediaplugin.dll)

# DLLs of Windows itself that Qt, MinGW's runtime and the client import.
set(system_dlls
  advapi32 authz bcrypt comdlg32 credui crypt32 d3d11 d3d12 d3d9 d3dcompiler_47 dcomp dnsapi dwmapi
  dwrite dxgi dxva2 evr gdi32 imm32 iphlpapi kernel32 ksuser mf mfcore mfplat mfreadwrite mpr msvcrt
  ncrypt netapi32 ole32 oleaut32 opengl32 propsys secur32 setupapi shcore shell32 shlwapi strmiids
  user32 userenv uxtheme version winhttp winmm ws2_32 wtsapi32)

function(copy_file source target_dir)
  file(COPY "${source}" DESTINATION "${target_dir}")
  get_filename_component(name "${source}" NAME)
  set(copied "${target_dir}/${name}")
  if(copied MATCHES "\\.dll$")
    set_property(GLOBAL APPEND PROPERTY halvex_deploy_modules "${copied}")
  endif()
endfunction()

# A module's folder without the folders of other modules nested in it
# (QtQuick/Controls inside QtQuick), which are copied only when imported.
function(copy_module module_dir)
  file(RELATIVE_PATH rel "${qt}/qml" "${module_dir}")
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${module_dir}" "${module_dir}/*")
  foreach(file IN LISTS files)
    get_filename_component(sub "${file}" DIRECTORY)
    set(own TRUE)
    set(walk "${sub}")
    while(NOT walk STREQUAL "")
      if(EXISTS "${module_dir}/${walk}/qmldir")
        set(own FALSE)
        break()
      endif()
      get_filename_component(walk "${walk}" DIRECTORY)
    endwhile()
    # Qt Design Studio's files, and the debug symbols of the build.
    if(own AND NOT file MATCHES "(^|/)designer/" AND NOT file MATCHES "\\.debug$")
      copy_file("${module_dir}/${file}" "${app_dir}/qml/${rel}/${sub}")
    endif()
  endforeach()
endfunction()

# ---- QML modules -------------------------------------------------------------
execute_process(
  COMMAND "${HALVEX_DEPLOY_QMLIMPORTSCANNER}" -rootPath "${HALVEX_DEPLOY_QML_ROOT}" -importPath "${qt}/qml"
  OUTPUT_VARIABLE imports
  RESULT_VARIABLE scan_result)
if(NOT scan_result EQUAL 0)
  message(FATAL_ERROR "qmlimportscanner failed (${scan_result})")
endif()
string(JSON import_count LENGTH "${imports}")
math(EXPR last "${import_count} - 1")
set(module_names)
foreach(i RANGE ${last})
  string(JSON name ERROR_VARIABLE no_name GET "${imports}" ${i} name)
  string(JSON path ERROR_VARIABLE no_path GET "${imports}" ${i} path)
  # The client's own modules are compiled in (Halvex, Halvex.Style) or
  # installed by their target (Halvex.Scanner); macOS and iOS styles have
  # no folder on Windows.
  if(no_path OR name IN_LIST unused_modules OR NOT path MATCHES "^${qt}/qml/")
    continue()
  endif()
  copy_module("${path}")
  list(APPEND module_names "${name}")
endforeach()
list(LENGTH module_names module_count)
message(STATUS "Deployed ${module_count} QML modules: ${module_names}")

# ---- Plugins -----------------------------------------------------------------
foreach(plugin IN LISTS plugins)
  get_filename_component(folder "${plugin}" DIRECTORY)
  if(NOT EXISTS "${qt}/plugins/${plugin}")
    message(FATAL_ERROR "The Qt in ${qt} has no plugin ${plugin}")
  endif()
  copy_file("${qt}/plugins/${plugin}" "${app_dir}/plugins/${folder}")
endforeach()

# ---- DLLs the binaries import -----------------------------------------------
# A walk over the import tables. (file(GET_RUNTIME_DEPENDENCIES) looks DLL
# names up in lower case, which finds nothing of Qt's on a Linux file system.)
function(imported_dlls binary out)
  execute_process(COMMAND "${HALVEX_DEPLOY_OBJDUMP}" -p "${binary}"
                  OUTPUT_VARIABLE dump RESULT_VARIABLE dump_result)
  if(NOT dump_result EQUAL 0)
    message(FATAL_ERROR "objdump cannot read ${binary}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${dump}")
  list(TRANSFORM lines REPLACE "^DLL Name: " "")
  list(TRANSFORM lines STRIP)
  set(${out} ${lines} PARENT_SCOPE)
endfunction()

get_property(queue GLOBAL PROPERTY halvex_deploy_modules)
file(GLOB own_binaries "${app_dir}/*.exe" "${app_dir}/*.dll")
file(GLOB_RECURSE own_modules "${app_dir}/qml/Halvex/*.dll")
list(APPEND queue ${own_binaries} ${own_modules})
set(walked)
set(from_windows)
set(missing)
set(copied_dlls)
while(queue)
  list(POP_FRONT queue binary)
  if(binary IN_LIST walked)
    continue()
  endif()
  list(APPEND walked "${binary}")
  imported_dlls("${binary}" dlls)
  foreach(dll IN LISTS dlls)
    if(EXISTS "${app_dir}/${dll}")
      list(APPEND queue "${app_dir}/${dll}")
      continue()
    endif()
    set(found "")
    foreach(dir IN ITEMS "${qt}/bin" ${HALVEX_DEPLOY_RUNTIME_DIRS})
      if(EXISTS "${dir}/${dll}")
        set(found "${dir}/${dll}")
        break()
      endif()
    endforeach()
    if(found)
      file(COPY "${found}" DESTINATION "${app_dir}")
      list(APPEND copied_dlls "${dll}")
      list(APPEND queue "${app_dir}/${dll}")
      continue()
    endif()
    # What neither folder has must come with Windows (system32); any other
    # name is a DLL the folder lacks.
    string(TOLOWER "${dll}" lower)
    string(REGEX REPLACE "\\.dll$" "" lower "${lower}")
    if(lower IN_LIST system_dlls OR lower MATCHES "^(api|ext)-ms-")
      list(APPEND from_windows "${lower}")
    else()
      list(APPEND missing "${dll} (imported by ${binary})")
    endif()
  endforeach()
endwhile()
if(missing)
  message(FATAL_ERROR "DLLs imported but found neither in ${qt}/bin nor in the MinGW runtime: ${missing}")
endif()
list(REMOVE_DUPLICATES from_windows)
list(LENGTH copied_dlls copied_count)
message(STATUS "Deployed ${copied_count} DLLs: ${copied_dlls}")
message(STATUS "From Windows itself: ${from_windows}")

# `cmake --install --strip` and the installer strip the client's files; the
# DLLs taken from Qt and MinGW lose their debug sections the same way.
if(CMAKE_INSTALL_DO_STRIP)
  get_property(plugin_files GLOBAL PROPERTY halvex_deploy_modules)
  foreach(dll IN LISTS copied_dlls)
    list(APPEND plugin_files "${app_dir}/${dll}")
  endforeach()
  foreach(file IN LISTS plugin_files)
    execute_process(COMMAND "${HALVEX_DEPLOY_STRIP}" --strip-debug "${file}" RESULT_VARIABLE strip_result)
    if(NOT strip_result EQUAL 0)
      message(FATAL_ERROR "strip failed on ${file}")
    endif()
  endforeach()
endif()

file(WRITE "${app_dir}/qt.conf" "[Paths]\nPrefix = .\nPlugins = plugins\nQmlImports = qml\n")
