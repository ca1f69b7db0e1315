#pragma once

// A temporary stand-in root for the installer's tests: every folder the installer
// reaches (per-user and all-users application data, documents, the VST3 folder, a
// Live User Library) lies below it, and a small payload of the same shape as the
// program's takes the place of the embedded one.

#include "installer/engine/InstallEngine.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace varnix::installer::test
{
/** The test payload's bytes. */
struct TestPayloadBytes
{
    juce::MemoryBlock device, bundle, guide;
};

/** A ZIP archive of the entries (name, content), as the build packs the payload,
    dated 2020-01-01; a name ending in "/" is a folder. Level 0 stores the content
    as it is. */
juce::MemoryBlock makeArchive (const std::vector<std::pair<juce::String, juce::String>>& entries,
                               int compressionLevel = 6);

/** The test payload: a device file, a bundle with its folders, a shared object and
    a resource, a guide. Built once; lives for the whole run. */
const TestPayloadBytes& testPayloadBytes();
InstallPayload testPayload();

juce::String readText (const juce::File& file);

/** Runs installFiles for the test root's folders, payload and User Library in a
    process of its own that ends on the spot at the `stop`-th step of the job
    (counted from 0), as a crash or a power cut ends it: this program started again
    with two environment variables naming the root and the step, whose main calls
    runStoppedJobIfAsked (Windows has no fork). The child's exit code: 0 when it
    reached the step, 1 when the job ended before; -1 when it could not start. */
int runInstallJobStoppedAt (const juce::File& root, std::size_t stop);

/** In a program that runInstallJobStoppedAt started: runs that job and ends the
    process. Anywhere else it returns at once. */
void runStoppedJobIfAsked();

class InstallRootTest : public ::testing::Test
{
protected:
    InstallRootTest();
    ~InstallRootTest() override;

    /** An existing "User Library" below Music / Ableton. */
    juce::File makeUserLibrary (const juce::String& name = "User Library");

    /** The record as the wizard starts it, with an existing User Library chosen. */
    InstallInfo readyToInstall();

    /** The four Max plug-in cache files (two roots, two names), created. */
    juce::Array<juce::File> makeCacheFiles();

    juce::File root, appData, commonData, documents, vst3Folder;
};

/** The root with a payload of the Windows shape, whose library is itself a "*.vst3" file
    that a Windows host takes wherever it lies below the VST3 folder. */
class WindowsShapedBundleTest : public InstallRootTest
{
protected:
    juce::File bundle() const { return vst3Folder.getChildFile ("Varnix.vst3"); }
    juce::File library() const { return bundle().getChildFile ("Contents/x86_64-win/Varnix.vst3"); }
    /** The installer's work folder below the all-users data folder. */
    juce::File workFolder() const { return commonData.getChildFile ("Morvelquintas/Varnix/Installing"); }

    /** Every file (and with `folders` every folder too) named "*.vst3" below the folder, as
        a host's scan finds them, by relative paths with "/", sorted. */
    static juce::StringArray vst3EntriesBelow (const juce::File& folder, bool folders);

    /** The payload with a bundle whose library holds the text. */
    void useWindowsShapedBundle (const char* libraryText);

    juce::MemoryBlock archive;
};
} // namespace varnix::installer::test
