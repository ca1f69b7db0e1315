# The Windows tree: cross-compiled with Debian's MinGW-w64 (cmake/WindowsToolchain.cmake),
# run under Wine. It builds the VST3 bundles, the installer and the test programs that
# run under Wine; no LV2 (a Linux format here), no benchmarks, no sanitizer trees.
if(VARNIX_WITH_THREAD_SANITIZER OR VARNIX_WITH_ADDRESS_SANITIZER)
    message(FATAL_ERROR "The sanitizer trees are Linux trees; the Windows tree has none")
endif()
set(VARNIX_WITH_LV2 OFF)
set(VARNIX_BUILD_BENCH OFF)

# Debian's JUCE is de-bundled: its image loaders and zlib streams include the system's
# png.h, jpeglib.h and zlib.h. For MinGW, zlib is Debian's (libz-mingw-w64-dev), libpng and
# libjpeg-turbo are built from Debian's source packages into the tree's own prefix
# (scripts/windows-deps.sh, given as VARNIX_WINDOWS_DEPS), SQLite too.
set(VARNIX_WINDOWS_DEPS "" CACHE PATH "Prefix of the libraries scripts/windows-deps.sh built")
if(NOT VARNIX_WINDOWS_DEPS OR NOT EXISTS "${VARNIX_WINDOWS_DEPS}/lib/libpng.a")
    message(FATAL_ERROR "VARNIX_WINDOWS_DEPS must name the prefix scripts/windows-deps.sh built "
                        "(scripts/common.sh does both)")
endif()
# Static libraries only: MinGW's import libraries would make a bundle need zlib1.dll.
find_path(VARNIX_WINDOWS_IMAGE_INCLUDE_DIR png.h REQUIRED)
find_library(VARNIX_PNG_LIBRARY NAMES libpng.a REQUIRED)
find_library(VARNIX_JPEG_LIBRARY NAMES libjpeg.a REQUIRED)
find_library(VARNIX_ZLIB_LIBRARY NAMES libz.a REQUIRED)
set(SQLite3_INCLUDE_DIR "${VARNIX_WINDOWS_DEPS}/include" CACHE PATH "")
set(SQLite3_LIBRARY "${VARNIX_WINDOWS_DEPS}/lib/libsqlite3.a" CACHE FILEPATH "")
set(ZLIB_INCLUDE_DIR "/usr/${VARNIX_MINGW_TRIPLE}/include" CACHE PATH "")
set(ZLIB_LIBRARY "${VARNIX_ZLIB_LIBRARY}" CACHE FILEPATH "")

add_library(varnix_windows_zlib INTERFACE)
target_link_libraries(varnix_windows_zlib INTERFACE "${VARNIX_ZLIB_LIBRARY}")
add_library(varnix_windows_image_libraries INTERFACE)
target_include_directories(varnix_windows_image_libraries SYSTEM INTERFACE "${VARNIX_WINDOWS_IMAGE_INCLUDE_DIR}")
target_link_libraries(varnix_windows_image_libraries INTERFACE
    "${VARNIX_PNG_LIBRARY}" "${VARNIX_JPEG_LIBRARY}" varnix_windows_zlib)

# GoogleTest for MinGW: Debian ships its source (libgtest-dev, /usr/src/googletest), compiled
# here once for the tree, without optimisation like the test code.
macro(varnix_windows_googletest)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    target_compile_options(gtest PRIVATE $<$<CONFIG:Release>:-O1>)
    target_compile_options(gtest_main PRIVATE $<$<CONFIG:Release>:-O1>)
    if(NOT TARGET GTest::gtest)
        add_library(GTest::gtest ALIAS gtest)
        add_library(GTest::gtest_main ALIAS gtest_main)
    endif()
endmacro()
