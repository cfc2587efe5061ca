# Cross-compiles for 64-bit Windows with Debian's mingw-w64. The posix thread
# model is the one whose libstdc++ has std::thread and std::mutex (Qt needs it).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
# Libraries, headers and CMake packages come from the mingw sysroot and from
# the prefixes the build script adds to CMAKE_FIND_ROOT_PATH (hidapi, GTest,
# Qt); programs (moc, ctest, makensis) from the build machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Prefixes of the libraries built for Windows (a ;-list), given by
# scripts/build-windows.
if(PS_WINDOWS_PREFIXES)
  list(APPEND CMAKE_FIND_ROOT_PATH ${PS_WINDOWS_PREFIXES})
endif()

# Programs built here run under wine at build time (the demo firmware's
# encryption) and in the tests.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)
