/*
 * Turns a bundle folder into a plug-in instance through JUCE's hosting formats. loadBundle picks
 * the format by file extension, gathers descriptions and creates the instance from the first one.
 * An LV2 bundle takes a detour, because its plug-in is looked up by URI and not by path: the URI
 * is read from the manifest text, checked against the default folders for a rival, and then
 * resolved.
 */
#include "tools/host/BundleLoading.h"
#include "tools/host/HostSystem.h"

namespace host
{
namespace
{
    juce::AudioPluginFormat* formatNamed (juce::AudioPluginFormatManager& formats, const juce::String& name)
    {
        for (auto* format : formats.getFormats())
            if (format->getName() == name)
                return format;

        return nullptr;
    }

    /** The folders JUCE's LV2 hosting loads every bundle of before any other (its default
        search path), as lilv reads them. */
    juce::Array<juce::File> defaultLv2Folders()
    {
        // JUCE expands the tilde to the user's home folder, so running with another HOME avoids a
        // clash in the first of these.
        return { juce::File ("~/.lv2"), juce::File ("/usr/lib/lv2"), juce::File ("/usr/local/lib/lv2"),
                 juce::File ("/usr/lib64/lv2"), juce::File ("/usr/local/lib64/lv2") };
    }

    /** Another bundle in the default folders that declares the same plug-in: lilv keeps the
        first bundle it read for a URI, so that one would be loaded instead. */
    juce::File shadowingBundle (const juce::File& bundle, const juce::String& uri)
    {
        // Comparing link targets keeps a symlink to the tested bundle from counting as a rival.
        // The caller has ruled out an empty URI, so folders that declare nothing cannot match.
        for (const auto& folder : defaultLv2Folders())
            for (const auto& other : folder.findChildFiles (juce::File::findDirectories, false, "*.lv2"))
                if (other.getLinkedTarget() != bundle.getLinkedTarget() && lv2PluginUri (other) == uri)
                    return other;

        return {};
    }

    bool findLv2 (juce::AudioPluginFormat& format, const juce::File& bundle,
                  juce::OwnedArray<juce::PluginDescription>& descriptions, juce::String& error)
    {
        const auto uri = lv2PluginUri (bundle);

        if (uri.isEmpty())
        {
            error = "no LV2 plug-in declared in " + bundle.getChildFile ("manifest.ttl").getFullPathName();
            return false;
        }

        if (const auto other = shadowingBundle (bundle, uri); other != juce::File())
        {
            error = other.getFullPathName() + " declares the same plug-in <" + uri + "> and would be loaded "
                    "in its place: run with HOME elsewhere, or remove it";
            return false;
        }

        // Scanned for its side effect: the bundles beside this one become known to the LV2
        // hosting, so that the URI resolves next. True does not promise a description; loadBundle
        // checks for that.
        format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);
        format.findAllTypesForFile (descriptions, uri);
        return true;
    }
} // namespace

juce::String lv2PluginUri (const juce::File& bundle)
{
    // The subject that the manifest says "a lv2:Plugin" of: "<URI>\n\ta lv2:Plugin ;".
    const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString();
    const auto declaration = manifest.indexOf ("a lv2:Plugin");

    // A missing manifest loads as an empty string and ends here too.
    if (declaration < 0)
        return {};

    const auto before = manifest.substring (0, declaration);
    const auto open = before.lastIndexOfChar ('<');
    const auto close = before.lastIndexOfChar ('>');

    // For "<urn:x> a lv2:Plugin" open is 0 and close is 6, which gives urn:x. Anything but
    // whitespace after the bracket means the nearest URI is not directly the subject, so it is
    // refused.
    if (open < 0 || close < open || before.substring (close + 1).trim().isNotEmpty())
        return {};

    return before.substring (open + 1, close);
}

bool loadBundle (const juce::File& bundle, double sampleRate, int blockSize, LoadedPlugin& loaded,
                 juce::String& error)
{
    // Must live as long as the instance: as the struct's first member it is destroyed last.
    loaded.formats = std::make_unique<juce::AudioPluginFormatManager>();
    loaded.formats->addDefaultFormats();

    const bool isLv2 = bundle.hasFileExtension ("lv2");
    auto* format = formatNamed (*loaded.formats, isLv2 ? "LV2" : "VST3");

    if (format == nullptr)
    {
        error = juce::String (isLv2 ? "LV2" : "VST3") + " hosting is not compiled into this host";
        return false;
    }

    juce::OwnedArray<juce::PluginDescription> descriptions;

    if (isLv2)
    {
        if (!findLv2 (*format, bundle, descriptions, error))
            return false;
    }
    else
    {
        format->findAllTypesForFile (descriptions, vst3HostingPathOf (bundle));
    }

    if (descriptions.isEmpty())
    {
        error = "no " + format->getName() + " plug-in found in " + bundle.getFullPathName();
        return false;
    }

    // Copied, since the array frees its descriptions on return.
    loaded.description = *descriptions[0];
    loaded.instance = format->createInstanceFromDescription (loaded.description, sampleRate, blockSize, error);

    if (loaded.instance == nullptr)
    {
        error = "cannot create the plug-in: " + error;
        return false;
    }

    return true;
}
} // namespace host
