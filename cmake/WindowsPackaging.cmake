# Install layout and packages of the Windows build. Everything lies in one folder: the
# program with its dictionary, the maker, the DLLs they load (Qt's, the compiler's runtime,
# zlib), Qt's plugins in their subfolders, and the licences in licenses/. The portable zip
# and the per-user installer (NSIS) are both made from that folder by the target
# windows_packages.
set(ZELTO_INSTALL_PROGRAMDIR .)
set(CMAKE_INSTALL_BINDIR .)

# The folders of the runtime DLLs: Qt's bin, and wherever the compiler finds its own.
set(ZELTO_WINDOWS_DLL_DIRS "${QT6_INSTALL_PREFIX}/bin")
foreach(dll libstdc++-6.dll libwinpthread-1.dll zlib1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${found}")
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} finds no ${dll}")
  endif()
  cmake_path(GET found PARENT_PATH dir)
  list(APPEND ZELTO_WINDOWS_DLL_DIRS "${dir}")
endforeach()
list(REMOVE_DUPLICATES ZELTO_WINDOWS_DLL_DIRS)

# Once every program is installed: Qt's platform plugin and the native style, then every DLL
# of the libraries above that they and the programs import (cmake/WindowsRuntime.cmake).
function(zelto_install_runtime_dependencies)
  install(IMPORTED_RUNTIME_ARTIFACTS Qt6::QWindowsIntegrationPlugin LIBRARY DESTINATION platforms)
  install(IMPORTED_RUNTIME_ARTIFACTS Qt6::QWindowsVistaStylePlugin LIBRARY DESTINATION styles)
  install(CODE "set(ZELTO_DLL_DIRS \"${ZELTO_WINDOWS_DLL_DIRS}\")
                set(ZELTO_OBJDUMP \"${CMAKE_OBJDUMP}\")")
  install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/WindowsRuntime.cmake)
endfunction()

# The licences of what is shipped: Zelto's (also the demo dictionary's, FreeDict being
# GPL-2.0-or-later), Qt's, libmdb's, and those of the compiler's runtime and zlib as
# Debian records them.
install(FILES ${CMAKE_SOURCE_DIR}/COPYING DESTINATION licenses/zelto)
foreach(prefix ${CMAKE_PREFIX_PATH})
  if(EXISTS "${prefix}/share/licenses")
    install(DIRECTORY "${prefix}/share/licenses/" DESTINATION licenses)
  endif()
endforeach()
foreach(package gcc-mingw-w64-base mingw-w64-common libz-mingw-w64 dict-freedict-eng-tur)
  if(EXISTS /usr/share/doc/${package}/copyright)
    install(FILES /usr/share/doc/${package}/copyright DESTINATION licenses/${package})
  endif()
endforeach()

# The portable zip and the installer, from a fresh install of this tree.
find_program(MAKENSIS makensis REQUIRED)
add_custom_target(windows_packages
  COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DSTRIP=${CMAKE_STRIP}
          -DMAKENSIS=${MAKENSIS} -DNSIS_SCRIPT=${CMAKE_SOURCE_DIR}/resources/windows/zelto.nsi
          -DVERSION=${PROJECT_VERSION} -DAUTHOR=${ZELTO_AUTHOR}
          -P ${CMAKE_SOURCE_DIR}/cmake/WindowsPackages.cmake
  DEPENDS zelto zelto-mkdict zelto_demo_dictionary
  VERBATIM)
