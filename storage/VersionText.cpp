#include "storage/VersionText.h"

#include "storage/AppIdentity.h"
#include "storage/TextNumbers.h"

namespace
{
juce::String part (const juce::StringArray& parts, int index)
{
    return parts[index]; // StringArray gives the empty text for a missing index
}
} // namespace

juce::StringArray getVersionParts()
{
    return splitAtDots (getApplicationIdentity().applicationVersion);
}

juce::String getMajorVersionText()
{
    return part (getVersionParts(), 0);
}

juce::String getBuildVersionText()
{
    const auto parts = getVersionParts();
    return parts.size() >= 4 ? parts[3] : getApplicationIdentity().buildText;
}

juce::String formatVersionText (bool showBuild, const juce::String& buildPrefix)
{
    const auto parts = getVersionParts();
    auto text = "v" + part (parts, 0) + "." + part (parts, 1) + "." + part (parts, 2);

    if (showBuild)
    {
        // A build text that does not start with a digit has no build number,
        // even if a sign or blanks come before digits.
        const auto buildText = getBuildVersionText();
        const auto build = juce::CharacterFunctions::isDigit (buildText[0]) ? parseLeadingInteger (buildText) : 0;

        if (build > 0)
            text << buildPrefix << build;
    }

    return text;
}

juce::String logVersionTag()
{
    return getMajorVersionText() + "." + part (getVersionParts(), 1) + "." + getBuildVersionText().paddedLeft ('0', 4);
}
