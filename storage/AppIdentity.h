#pragma once

#include "engine/Edition.h"

#include <juce_core/juce_core.h>

/** Process-wide identity texts: they name the data folder tree and tag every
    log line. Empty until start-up sets them. */
struct AppIdentity
{
    varnix::Edition edition = varnix::Edition::maxForLive;
    juce::String companyName;
    juce::String applicationName;
    juce::String applicationVersion;
    juce::String buildText; // three characters; only its leading digits are read, as the build number
    /** Where the update check reads the newest version, and the page a newer one is
        downloaded from. The Max for Live edition's until start-up sets them. */
    juce::String updateAddress { maxForLiveUpdateAddress };
    juce::String downloadPageAddress { maxForLiveDownloadPage };

    static constexpr const char* maxForLiveUpdateAddress =
        "https://update.morvelquintas.com/products/varnix/m4l/stable/version.info";
    static constexpr const char* maxForLiveDownloadPage = "https://www.morvelquintas.com/varnix/download";

    /** The identity start-up sets for an edition: "Morvelquintas" with
        "Varnix" (Max for Live edition and installer) or "VarnixVST" (the
        stand-alone edition, which keeps its own data folder tree), the
        version "1.5.11", the build text and the edition's update addresses. */
    static AppIdentity forEdition (varnix::Edition edition);
};

/** The plug-in's own version text. */
inline constexpr const char* productVersionText = "1.5.11";

/** Sets the process-wide identity. Start-up calls it first, before anything
    that logs or resolves folders; every instance sets the same values again.
    Safe against concurrent readers. */
void setApplicationIdentity (const AppIdentity& identity);

/** A copy of the process-wide identity; safe to call from any thread. */
AppIdentity getApplicationIdentity();

/** The edition of the process-wide identity (the Max for Live edition until
    start-up sets another). */
varnix::Edition getEdition();
