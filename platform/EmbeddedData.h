#pragma once

// A file's bytes put into the program's read-only data at build time by the assembler
// (.incbin): no copy at run time, no array initialisers for the compiler.
//
//     VARNIX_EMBED_FILE (name, "path/of/the/file")
//
// at namespace scope defines `extern "C" const unsigned char name_start[], name_end[]`, the
// file's bytes between them (a zero byte follows). The object formats name the read-only
// section differently: each system's directives are in EmbeddedDataLinux.h (ELF) and
// EmbeddedDataWindows.h (PE), and platform/CMakeLists.txt names the one of the system built
// for (VARNIX_EMBEDDED_DATA_FORMAT, target varnix_platform_embedded_data).

#include VARNIX_EMBEDDED_DATA_FORMAT

#define VARNIX_EMBED_FILE(symbol, path)                                                                                \
    __asm__ (VARNIX_EMBED_SECTION                                                                                      \
             ".balign 16\n"                                                                                            \
             VARNIX_EMBED_HIDDEN (symbol) #symbol "_start:\n"                                                          \
             ".incbin \"" path "\"\n" #symbol "_end:\n"                                                               \
             ".byte 0\n"                                                                                               \
             VARNIX_EMBED_BACK);                                                                                       \
    extern "C" const unsigned char symbol##_start[];                                                                   \
    extern "C" const unsigned char symbol##_end[];
