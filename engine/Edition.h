#pragma once

namespace varnix
{
/** The two plug-ins built from this code base. The engine differs between them in a few
    named places (automation targets, phase-wrap rule, automation sends while stopped). */
enum class Edition
{
    maxForLive, // "Varnix": runs inside a Max for Live device, transport fed as audio
    standalone  // "VarnixVST": follows the host's play head
};
} // namespace varnix
