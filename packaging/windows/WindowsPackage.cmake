# SPDX-License-Identifier: MIT
# The Windows build's installed folder and its installer (included from
# packaging/CMakeLists.txt):
#
#   cmake --install <build> --prefix <folder>   a folder that runs on its own:
#                                               the client, the core, Qt's and
#                                               MinGW's DLLs, plugins/, qml/, qt.conf
#   cpack -G NSIS --config <build>/CPackConfig.cmake
#                                               halvex-<version>-setup.exe: that folder
#                                               under Program Files, a Start menu
#                                               entry and an uninstaller
#
# The folder's Qt parts come from the Qt the build uses (cmake/WindowsDeploy.cmake).

# The MinGW runtime DLLs the compiler links against (libstdc++, libgcc,
# winpthreads), wherever this compiler keeps them.
set(halvex_runtime_dirs)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know where ${dll} is")
  endif()
  get_filename_component(dir "${path}" DIRECTORY)
  list(APPEND halvex_runtime_dirs "${dir}")
endforeach()
list(REMOVE_DUPLICATES halvex_runtime_dirs)

if(NOT CMAKE_OBJDUMP)
  message(FATAL_ERROR "The Windows deployment needs the toolchain's objdump (binutils-mingw-w64-x86-64)")
endif()

install(CODE "
  set(HALVEX_DEPLOY_QT_PREFIX \"${QT6_INSTALL_PREFIX}\")
  set(HALVEX_DEPLOY_RUNTIME_DIRS \"${halvex_runtime_dirs}\")
  set(HALVEX_DEPLOY_OBJDUMP \"${CMAKE_OBJDUMP}\")
  set(HALVEX_DEPLOY_STRIP \"${CMAKE_STRIP}\")
  set(HALVEX_DEPLOY_QMLIMPORTSCANNER \"$<TARGET_FILE:Qt6::qmlimportscanner>\")
  set(HALVEX_DEPLOY_QML_ROOT \"${PROJECT_SOURCE_DIR}/src\")
")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/WindowsDeploy.cmake)

# ---- Installer (NSIS) -----------------------------------------------------
set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_NAME Halvex)
set(CPACK_PACKAGE_VENDOR Halvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop client of the Halvex VPN service")
set(CPACK_PACKAGE_FILE_NAME halvex-${PROJECT_VERSION}-setup)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Halvex)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Halvex)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
# A 64-bit installer and uninstaller, like the program (makensis builds
# 32-bit ones unless told; those need a 32-bit Windows layer to run).
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_DISPLAY_NAME Halvex)
set(CPACK_NSIS_PACKAGE_NAME Halvex)
set(CPACK_NSIS_URL_INFO_ABOUT "${HALVEX_HOMEPAGE_URL}")
set(CPACK_NSIS_INSTALLED_ICON_NAME halvex.exe)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# The Start menu entry: halvex.exe lies at the top of the folder, not in bin/.
set(CPACK_PACKAGE_EXECUTABLES halvex Halvex)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
# The client registers its link schemes and, when asked, its autostart for
# the user who runs it; with the program gone they would point at nothing.
# CPack's own lines leave the vendor's empty key (Software\Halvex) behind.
# The user's settings, session and log stay (a reinstall finds them).
# (No quotes: CPack's copy of the text turns them into list separators; no
# argument here has a space.)
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS [=[
  DeleteRegKey HKCU Software\\Classes\\halvex
  DeleteRegKey HKCU Software\\Classes\\halvex-login
  DeleteRegValue HKCU Software\\Microsoft\\Windows\\CurrentVersion\\Run Halvex
  DeleteRegKey SHCTX Software\\Halvex\\Halvex
  DeleteRegKey /ifempty SHCTX Software\\Halvex
]=])
set(CPACK_STRIP_FILES ON)
include(CPack)
