// The payload files are made by the build (installer/CMakeLists.txt) and put into
// the program's read-only data as they are, by the assembler: no copy at run time,
// no megabytes of array initialisers for the compiler. The build recompiles this
// file whenever one of them changes (and keeps it out of the compiler cache, which
// cannot see them).

#include "installer/app/EmbeddedPayload.h"
#include "platform/EmbeddedData.h"

VARNIX_EMBED_FILE (varnix_payload_max_zip, VARNIX_PAYLOAD_MAX_ZIP)
VARNIX_EMBED_FILE (varnix_payload_plugin_zip, VARNIX_PAYLOAD_PLUGIN_ZIP)
VARNIX_EMBED_FILE (varnix_payload_guide_pdf, VARNIX_PAYLOAD_GUIDE_PDF)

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
