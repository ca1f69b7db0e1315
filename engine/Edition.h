#pragma once

namespace varnix
{
/** The two plug-ins built from this code base. Where the engine differs between them is
    named in EnginePolicy. */
enum class Edition
{
    maxForLive, // "Varnix": runs inside a Max for Live device, transport fed as audio
    standalone  // "VarnixVST": follows the host's play head
};
} // namespace varnix
