#pragma once

#include <juce_core/juce_core.h>

/** Display and log forms of the application identity's version texts
    (applicationVersion and buildText, see AppIdentity). */

/** applicationVersion split at every ".", in order; no parts for an empty
    version. */
juce::StringArray getVersionParts();

/** Version part 0 (the empty text when missing). */
juce::String getMajorVersionText();

/** Version part 3 when the version has four parts or more, else buildText. */
juce::String getBuildVersionText();

/** "v" + part 0 + "." + part 1 + "." + part 2, followed by the prefix and the
    build number when showBuild is set and the build number is above 0.
    For example " build " gives "v1.5.11 build 7", "." without the build
    gives "v1.5.11". */
juce::String formatVersionText (bool showBuild, const juce::String& buildPrefix);

/** The short version tag of every log line: major "." minor "." and the
    build text padded on the left with "0" to four characters. */
juce::String logVersionTag();
