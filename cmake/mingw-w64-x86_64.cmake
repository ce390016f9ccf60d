# Cross build for 64-bit Windows with Debian's mingw-w64 (the package
# g++-mingw-w64-x86-64-posix):
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# The posix thread model is the one whose libstdc++ has std::thread and
# std::mutex (GoogleTest uses them).  The program is linked fully static: one
# quorvelt.exe that needs no DLL beyond Windows' own.  The tests run under
# wine, whose 64-bit loader Debian keeps in /usr/lib/wine, in a prefix of
# their own (below).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUORVELT_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUORVELT_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUORVELT_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${QUORVELT_MINGW}-windres)
set(CMAKE_AR ${QUORVELT_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${QUORVELT_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")

# Headers and libraries of the target only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${QUORVELT_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No libgcc_s_seh-1.dll, libstdc++-6.dll or libwinpthread-1.dll beside the
# program or the tests.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# How ctest (and gtest_discover_tests, at build time) runs a Windows
# program: wine's 64-bit loader through cmake/wine_run.sh, in WINEPREFIX
# where the caller set it, else in the build folder's own prefix (never the
# user's ~/.wine).  -DCMAKE_CROSSCOMPILING_EMULATOR on the command line
# replaces all of this.
if(NOT DEFINED CACHE{CMAKE_CROSSCOMPILING_EMULATOR})
  find_program(QUORVELT_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
  if(NOT QUORVELT_WINE64)
    find_program(QUORVELT_WINE64 NAMES wine64 wine)
  endif()
  if(QUORVELT_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR
        /bin/sh ${CMAKE_CURRENT_LIST_DIR}/wine_run.sh ${CMAKE_BINARY_DIR}/wine-prefix
        ${QUORVELT_WINE64}
        CACHE STRING "How a Windows program of the build is run")
  endif()
endif()

# cpack's stripping of the program in the ZIP.
set(CMAKE_STRIP ${QUORVELT_MINGW}-strip CACHE FILEPATH "")
