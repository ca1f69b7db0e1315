// The payload files are made by the build (installer/CMakeLists.txt) and put into
// the program's read-only data as they are, by the assembler: no copy at run time,
// no megabytes of array initialisers for the compiler. The build recompiles this
// file whenever one of them changes (and keeps it out of the compiler cache, which
// cannot see them).

#include "installer/app/EmbeddedPayload.h"

// The object formats name the read-only section differently; PE has no hidden symbols
// (nothing is exported from a program that does not say so) and no ".previous".
#if defined(_WIN32)
 #define VARNIX_EMBED_SECTION ".section .rdata,\"dr\"\n"
 #define VARNIX_EMBED_HIDDEN(symbol) ""
 #define VARNIX_EMBED_BACK ".text\n"
#else
 #define VARNIX_EMBED_SECTION ".section .rodata\n"
 #define VARNIX_EMBED_HIDDEN(symbol) ".hidden " #symbol "_start\n.hidden " #symbol "_end\n"
 #define VARNIX_EMBED_BACK ".previous\n"
#endif

#define VARNIX_EMBED(symbol, path)                                                                                     \
    __asm__ (VARNIX_EMBED_SECTION                                                                                      \
             ".balign 16\n"                                                                                            \
             VARNIX_EMBED_HIDDEN (symbol) #symbol "_start:\n"                                                          \
             ".incbin \"" path "\"\n" #symbol "_end:\n"                                                               \
             ".byte 0\n"                                                                                               \
             VARNIX_EMBED_BACK);                                                                                       \
    extern "C" const unsigned char symbol##_start[];                                                                   \
    extern "C" const unsigned char symbol##_end[];

VARNIX_EMBED (varnix_payload_max_zip, VARNIX_PAYLOAD_MAX_ZIP)
VARNIX_EMBED (varnix_payload_plugin_zip, VARNIX_PAYLOAD_PLUGIN_ZIP)
VARNIX_EMBED (varnix_payload_guide_pdf, VARNIX_PAYLOAD_GUIDE_PDF)

namespace varnix::installer
{
namespace
{
    PayloadResource resource (const unsigned char* start, const unsigned char* end)
    {
        return { start, static_cast<std::size_t> (end - start) };
    }
} // namespace

InstallPayload embeddedPayload()
{
    InstallPayload payload;
    payload.Varnix_Max_zip = resource (varnix_payload_max_zip_start, varnix_payload_max_zip_end);
    payload.Varnix_Win_zip = resource (varnix_payload_plugin_zip_start, varnix_payload_plugin_zip_end);
    payload.Varnix4Live_Quickstart_Guide_en_pdf = resource (varnix_payload_guide_pdf_start, varnix_payload_guide_pdf_end);
    return payload;
}
} // namespace varnix::installer
