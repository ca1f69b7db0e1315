#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace varnix::gallery
{
/** A data folder of its own for the processors a sheet builds, so that drawing the
    gallery never reads or writes the user's settings; removed again on destruction, which
    must come after the last processor is gone. */
class ScopedGalleryDataRoot
{
public:
    ScopedGalleryDataRoot()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("varnix-gallery-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
        setenv ("VARNIX_DATA_ROOT", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedGalleryDataRoot()
    {
        unsetenv ("VARNIX_DATA_ROOT");
        folder.deleteRecursively();
    }

    ScopedGalleryDataRoot (const ScopedGalleryDataRoot&) = delete;
    ScopedGalleryDataRoot& operator= (const ScopedGalleryDataRoot&) = delete;

private:
    const juce::File folder;
};
} // namespace varnix::gallery
