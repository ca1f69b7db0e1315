#pragma once

// ELF's directives for EmbeddedData.h: the read-only section, the symbols hidden (a bundle
// or program exports nothing it does not mean to), back to the section before.
#define VARNIX_EMBED_SECTION ".section .rodata\n"
#define VARNIX_EMBED_HIDDEN(symbol) ".hidden " #symbol "_start\n.hidden " #symbol "_end\n"
#define VARNIX_EMBED_BACK ".previous\n"
