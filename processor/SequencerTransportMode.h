#pragma once

#include <atomic>

namespace varnix
{
/** The process-wide value of sequencer_transport_mode (1 sample rate, 2 time code), which
    the stand-alone edition's clock reads at prepareToPlay and the settings dialog writes. */
std::atomic<int>& sequencerTransportMode() noexcept;
} // namespace varnix
