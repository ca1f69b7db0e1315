# Cross build for Windows x86-64 with Debian's MinGW-w64 compiler, POSIX threads flavour
# (std::thread, std::mutex). Used for build-windows/ (scripts/common.sh) and for the
# static libraries that tree builds from Debian's source packages (scripts/windows-deps.sh).
#
# Every program and DLL carries the C and C++ runtimes and winpthread inside itself
# (-static): a bundle or the installer then needs no DLL that Windows does not ship.
# ctest starts the test programs under Wine, in a prefix of the build tree's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VARNIX_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VARNIX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VARNIX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VARNIX_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${VARNIX_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${VARNIX_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# The libraries built from source (VARNIX_WINDOWS_DEPS, a prefix inside the build tree)
# and MinGW's own (zlib from libz-mingw-w64-dev).
set(CMAKE_FIND_ROOT_PATH /usr/${VARNIX_MINGW_TRIPLE})
if(VARNIX_WINDOWS_DEPS)
    list(PREPEND CMAKE_FIND_ROOT_PATH ${VARNIX_WINDOWS_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Wine runs what ctest starts; the wrapper makes the prefix once (wineboot) and keeps
# Wine quiet.
get_filename_component(_varnix_wine_run "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh" ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${_varnix_wine_run};${CMAKE_BINARY_DIR}/wine-prefix")
