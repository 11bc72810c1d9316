# Cross-compiling for 32-bit Windows with Debian's MinGW-w64 (the POSIX thread model, which
# std::thread needs). Libraries built for the target (Qt, libmdb) are found under the
# prefixes in CMAKE_PREFIX_PATH, never under the build machine's own /usr.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(ZELTO_MINGW i686-w64-mingw32)
set(CMAKE_C_COMPILER ${ZELTO_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZELTO_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${ZELTO_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${ZELTO_MINGW} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config sees only the target's .pc files (and those under CMAKE_PREFIX_PATH).
set(ENV{PKG_CONFIG_LIBDIR} /usr/${ZELTO_MINGW}/lib/pkgconfig)
# Tests and build steps that run a target's program run it under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
