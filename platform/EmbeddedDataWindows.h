#pragma once

// PE's directives for EmbeddedData.h: the read-only section is .rdata; PE has no hidden
// symbols (nothing is exported from a program that does not say so) and no ".previous".
#define VARNIX_EMBED_SECTION ".section .rdata,\"dr\"\n"
#define VARNIX_EMBED_HIDDEN(symbol) ""
#define VARNIX_EMBED_BACK ".text\n"
