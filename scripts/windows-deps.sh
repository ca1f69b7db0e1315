#!/usr/bin/env bash
# windows-deps.sh <deps folder> <jobs>
# Builds the static libraries the Windows tree needs and MinGW-w64 lacks in Debian
# (libpng, libjpeg-turbo, SQLite) from Debian's own source packages into
# <deps folder>/prefix (include/, lib/). Sources are fetched with apt-get source into
# <deps folder>/src; nothing of them enters the repository. Each library is built once:
# a second run finds its stamp and reuses it. Only each library's static library is
# built: no programs, tests or documents. zlib is Debian's (libz-mingw-w64-dev).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
deps="$(mkdir -p "$1" && cd "$1" && pwd)"
jobs="${2:-2}"
src="$deps/src"
prefix="$deps/prefix"
toolchain="$root/cmake/WindowsToolchain.cmake"
mkdir -p "$src" "$prefix/include" "$prefix/lib"

# The newest version of a source package the archive has. apt-get source takes the
# candidate first; an archive that lists a version it cannot serve (a security update
# not mirrored) falls back to the next one.
fetch_source()
{
    local package="$1" folder
    folder="$(find "$src" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1)"
    if [ -n "$folder" ]; then
        echo "$folder"
        return 0
    fi
    local versions version
    versions="$(apt-cache showsrc "$package" | awk '/^Version:/ { print $2 }' | sort -u -r -V)"
    if [ -z "$versions" ]; then
        echo "error: no source package $package (is there a deb-src line? scripts/common.sh adds one)" >&2
        return 1
    fi
    for version in $versions; do
        if (cd "$src" && apt-get source -qq "$package=$version" >/dev/null 2>"$src/$package.log"); then
            break
        fi
        echo "note: $package $version could not be fetched, trying an older one" >&2
        rm -rf "$src/$package"-*/
    done
    folder="$(find "$src" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1)"
    if [ -z "$folder" ]; then
        cat "$src/$package.log" >&2
        echo "error: could not fetch the source package $package" >&2
        return 1
    fi
    echo "$folder"
}

cross_cmake()
{
    cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
          -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -Wno-dev "$@" >/dev/null
}

# libpng: the static library only, against MinGW's zlib.
if [ ! -f "$prefix/.libpng-done" ]; then
    folder="$(fetch_source libpng1.6)"
    rm -rf "$deps/build/libpng"
    cross_cmake -S "$folder" -B "$deps/build/libpng" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_EXECUTABLES=ON -DSKIP_INSTALL_FILES=ON
    cmake --build "$deps/build/libpng" --parallel "$jobs" --target png_static
    cp "$folder/png.h" "$folder/pngconf.h" "$deps/build/libpng/pnglibconf.h" "$prefix/include/"
    cp "$deps/build/libpng/libpng16.a" "$prefix/lib/libpng.a"
    touch "$prefix/.libpng-done"
fi

# libjpeg-turbo: the static libjpeg without SIMD (which would need nasm). JUCE includes
# jpeglib.h with JPEG_INTERNALS, so the internal header goes along.
if [ ! -f "$prefix/.libjpeg-done" ]; then
    folder="$(fetch_source libjpeg-turbo)"
    rm -rf "$deps/build/libjpeg"
    cross_cmake -S "$folder" -B "$deps/build/libjpeg" -DCMAKE_INSTALL_PREFIX="$prefix" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
        -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF -DWITH_JAVA=OFF
    cmake --build "$deps/build/libjpeg" --parallel "$jobs" --target jpeg-static
    cp "$folder/jpeglib.h" "$folder/jmorecfg.h" "$folder/jerror.h" "$folder/jpegint.h" \
       "$deps/build/libjpeg/jconfig.h" "$prefix/include/"
    cp "$deps/build/libjpeg/libjpeg.a" "$prefix/lib/libjpeg.a"
    # JUCE includes jpeglib.h inside a namespace of its own, after windows.h, and then names
    # that namespace's boolean. jconfig.h leaves boolean out when rpcndr.h (windows.h) has
    # declared it globally; the installed copy declares it in the including scope always, as
    # the same unsigned char the library was built with.
    sed -i 's|^#ifndef __RPCNDR_H__ .*|#if 1 /* boolean in the including scope, also after rpcndr.h */|' \
        "$prefix/include/jconfig.h"
    grep -q "^#if 1 /\* boolean" "$prefix/include/jconfig.h"
    touch "$prefix/.libjpeg-done"
fi

# SQLite: the amalgamation is made natively (its generators are C programs and Tcl
# scripts), then compiled with the cross compiler into one static library.
if [ ! -f "$prefix/.sqlite-done" ]; then
    folder="$(fetch_source sqlite3)"
    native="$deps/build/sqlite-native"
    rm -rf "$native" "$deps/build/sqlite"
    mkdir -p "$native" "$deps/build/sqlite"
    (cd "$native" && "$folder/configure" --disable-shared --disable-readline --disable-tcl \
         --disable-load-extension >/dev/null && make -s sqlite3.c sqlite3.h >/dev/null)
    x86_64-w64-mingw32-gcc-posix -O2 -DNDEBUG -DSQLITE_THREADSAFE=1 -DSQLITE_DEFAULT_FOREIGN_KEYS=0 \
        -c "$native/sqlite3.c" -o "$deps/build/sqlite/sqlite3.o"
    rm -f "$prefix/lib/libsqlite3.a"
    x86_64-w64-mingw32-gcc-ar-posix rcs "$prefix/lib/libsqlite3.a" "$deps/build/sqlite/sqlite3.o"
    cp "$native/sqlite3.h" "$folder/src/sqlite3ext.h" "$prefix/include/" 2>/dev/null \
        || cp "$native/sqlite3.h" "$prefix/include/"
    touch "$prefix/.sqlite-done"
fi
echo "Windows libraries ready in $prefix"
