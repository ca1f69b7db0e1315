#pragma once

#include <juce_core/juce_core.h>

/** The leading integer of a text as the stored formats read it: leading
    blanks are skipped, then an optional sign and the decimal digits up to the
    first other character. A text without digits reads as 0; values beyond
    the 32-bit range are clamped to it rather than wrapping. */
int parseLeadingInteger (const juce::String& text) noexcept;

/** The text split at every "." with no quoting, empty parts kept; no parts
    for the empty text. */
juce::StringArray splitAtDots (const juce::String& text);
