/*
 * Builds the surroundings the installer's tests run in: small ZIP archives held in memory as the
 * payload, and a fresh folder below the temp folder to which the platform's folder overrides
 * point. Overrides, payload and handlers are state of the whole process, so the fixture sets them
 * in its constructor and takes them back in its destructor. For an install cut short, the parent
 * puts the root and the step into the environment and starts its own program again; the child
 * rebuilds the same set-up from them and ends itself at that step.
 */
#include "installer/InstallerTestSupport.h"

#include "installer/window/QuitRequest.h"
#include "platform/EnvironmentVariables.h"
#include "platform/FolderChooser.h"
#include "platform/InstallLocations.h"
#include "platform/QuestionBox.h"
#include "platform/SpecialFolders.h"
#include "storage/Environment.h"

#include <cstdlib>

namespace varnix::installer::test
{
juce::MemoryBlock makeArchive (const std::vector<std::pair<juce::String, juce::String>>& entries, int compressionLevel)
{
    juce::ZipFile::Builder builder;
    // Each stream keeps its own copy of the text (the last argument) and the builder owns the
    // stream, so nothing refers to the entries any more when the archive is written. juce::Time
    // counts months from 0, so month 0 is January.
    for (const auto& [name, content] : entries)
        builder.addEntry (new juce::MemoryInputStream (content.toRawUTF8(), content.getNumBytesAsUTF8(), true),
                          compressionLevel,
                          name, juce::Time (2020, 0, 1, 0, 0));

    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

const TestPayloadBytes& testPayloadBytes()
{
    // Static because testPayload hands out pointers into these blocks: they must stay in place as
    // long as a payload that is set refers to them.
    static const TestPayloadBytes bytes = []
    {
        TestPayloadBytes made;
        made.device = makeArchive ({ { "=(Varnix)=.amxd", "new device" } });
        made.bundle = makeArchive ({ { "Varnix.vst3/", "" },
                                     { "Varnix.vst3/Contents/", "" },
                                     { "Varnix.vst3/Contents/x86_64-linux/Varnix.so", "new plug-in" },
                                     { "Varnix.vst3/Contents/Resources/moduleinfo.json", "{}" } });
        made.guide.append ("%PDF-1.4 guide", 14);
        return made;
    }();
    return bytes;
}

InstallPayload testPayload()
{
    const auto& bytes = testPayloadBytes();
    InstallPayload payload;
    payload.Varnix_Max_zip = { bytes.device.getData(), bytes.device.getSize() };
    payload.Varnix_Win_zip = { bytes.bundle.getData(), bytes.bundle.getSize() };
    payload.Varnix4Live_Quickstart_Guide_en_pdf = { bytes.guide.getData(), bytes.guide.getSize() };
    return payload;
}

juce::String readText (const juce::File& file)
{
    // A missing file gives a text with its path, so that a failed comparison names the file;
    // loadFileAsString alone would make it look like an empty one.
    return file.existsAsFile() ? file.loadFileAsString() : juce::String ("<missing " + file.getFullPathName() + ">");
}

namespace
{
    constexpr const char* stopAtVariable = "VARNIX_INSTALL_STOP_AT";
    constexpr const char* stopRootVariable = "VARNIX_INSTALL_ROOT";

    /** The User Library below the root that makeUserLibrary makes. */
    juce::File userLibraryBelow (const juce::File& root)
    {
        return root.getChildFile ("Music").getChildFile ("Ableton").getChildFile ("User Library");
    }
} // namespace

int runInstallJobStoppedAt (const juce::File& root, std::size_t stop)
{
    // Both variables must be set before the child starts, since it takes over the environment as
    // it is then.
    const platform::ScopedEnvironmentVariable rootVariable (stopRootVariable, root.getFullPathName());
    const platform::ScopedEnvironmentVariable stopVariable (stopAtVariable, juce::String ((juce::int64)stop));

    juce::ChildProcess child;
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    if (!child.start (juce::StringArray { program }, 0))
        return -1;
    // A child that has not ended after two minutes is killed and also gives -1, so a hanging job
    // can't hold up the tests for ever.
    if (!child.waitForProcessToFinish (120000))
    {
        child.kill();
        return -1;
    }
    return (int)child.getExitCode();
}

void runStoppedJobIfAsked()
{
    const auto rootPath = platform::getEnvironmentVariable (stopRootVariable);
    const auto stopText = platform::getEnvironmentVariable (stopAtVariable);
    if (rootPath.isEmpty() || stopText.isEmpty())
        return;

    // The folders as InstallRootTest lays them out below the root.
    const juce::File root (rootPath);
    platform::setUserApplicationDataOverride (root.getChildFile ("appdata").getFullPathName());
    platform::setCommonApplicationDataOverride (root.getChildFile ("common").getFullPathName());
    platform::setDocumentsFolderOverride (root.getChildFile ("Documents").getFullPathName());
    platform::setVst3InstallFolderOverride (root.getChildFile ("home").getChildFile (".vst3").getFullPathName());
    setInstallPayload (testPayload());

    InstallInfo info;
    initInstallDefaults (info);
    info.userLibraryPath = userLibraryBelow (root).getFullPathName();

    static std::size_t seen = 0;
    static const auto stop = (std::size_t)stopText.getLargeIntValue();
    setInstallStepObserver ([] (InstallStep, const juce::File&)
                            {
                                // Compared before counting up: stop 0 ends the process at the
                                // first step reported, stop 2 at the third. _Exit runs no
                                // destructors and no exit handlers, so no clean-up code of the job
                                // changes what is on the disk by then.
                                if (seen++ == stop)
                                    std::_Exit (0);
                            });
    try
    {
        installFiles (info, nullptr);
    }
    catch (...)
    {
    }
    // Reached when the job returned or threw before the step came, as with a stop beyond the last
    // step. A test that counts `stop` up from 0 can take this 1 as the end of the steps.
    std::_Exit (1);
}

InstallRootTest::InstallRootTest()
    : root (juce::File::getSpecialLocation (juce::File::tempDirectory)
                .getChildFile ("varnix-installer-test-" + juce::Uuid().toString()))
{
    // runStoppedJobIfAsked names the same folders for the child, so a change of the layout has to
    // be made in both places.
    appData = root.getChildFile ("appdata");
    commonData = root.getChildFile ("common");
    documents = root.getChildFile ("Documents");
    vst3Folder = root.getChildFile ("home").getChildFile (".vst3");
    (void)appData.createDirectory();
    (void)commonData.createDirectory();

    platform::setUserApplicationDataOverride (appData.getFullPathName());
    platform::setCommonApplicationDataOverride (commonData.getFullPathName());
    platform::setDocumentsFolderOverride (documents.getFullPathName());
    platform::setVst3InstallFolderOverride (vst3Folder.getFullPathName());
    Environment::resetForTesting();
    setInstallPayload (testPayload());
}

InstallRootTest::~InstallRootTest()
{
    platform::clearUserApplicationDataOverride();
    platform::clearCommonApplicationDataOverride();
    platform::clearDocumentsFolderOverride();
    platform::clearVst3InstallFolderOverride();
    // A derived fixture may have set these handlers with lambdas that hold its `this`, and its
    // part of the object is already gone here.
    platform::clearFolderChooserOverride();
    platform::clearQuestionAskerOverride();
    setQuitRequestHandler (nullptr);
    Environment::resetForTesting();
    // The payload of WindowsShapedBundleTest points into its member `archive`, which is destroyed
    // before this runs, so it must not stay set after the test.
    setInstallPayload ({});

    // Marks the tests set must not keep the folder from going.
    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFilesAndDirectories))
        (void)entry.getFile().setReadOnly (false);
    (void)root.setReadOnly (false);
    (void)root.deleteRecursively();
}

juce::File InstallRootTest::makeUserLibrary (const juce::String& name)
{
    auto library = root.getChildFile ("Music").getChildFile ("Ableton").getChildFile (name);
    // createDirectory makes missing parents too and succeeds on an existing folder, so a test may
    // call this more than once.
    EXPECT_TRUE (library.createDirectory().wasOk());
    return library;
}

InstallInfo InstallRootTest::readyToInstall()
{
    InstallInfo info;
    initInstallDefaults (info);
    info.userLibraryPath = makeUserLibrary().getFullPathName();
    info.userLibraryPathValid = true;
    return info;
}

juce::Array<juce::File> InstallRootTest::makeCacheFiles()
{
    juce::Array<juce::File> files;
    for (const auto& base : { appData, commonData })
        for (const auto* name : { "Varnix.vst3info", "Varnix_Fx.vst3info" })
        {
            auto file = base.getChildFile ("Cycling '74/Max 8/Settings/VST3s").getChildFile (name);
            EXPECT_TRUE (file.create().wasOk());
            files.add (file);
        }
    return files;
}

juce::StringArray WindowsShapedBundleTest::vst3EntriesBelow (const juce::File& folder, bool folders)
{
    juce::StringArray found;
    // For the bundle of useWindowsShapedBundle unpacked in the folder, files alone give
    // "Varnix.vst3/Contents/x86_64-win/Varnix.vst3"; with folders, "Varnix.vst3" is found as well
    // and sorts first.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*",
                                                            folders ? juce::File::findFilesAndDirectories : juce::File::findFiles,
                                                            juce::File::FollowSymlinks::no))
        if (entry.getFile().getFileName().endsWithIgnoreCase (".vst3"))
            found.add (entry.getFile().getRelativePathFrom (folder).replaceCharacter ('\\', '/'));
    found.sort (false);
    return found;
}

void WindowsShapedBundleTest::useWindowsShapedBundle (const char* libraryText)
{
    // Kept in the member, since the payload set below refers to these bytes by their address.
    archive = makeArchive ({ { "Varnix.vst3/Contents/x86_64-win/Varnix.vst3", libraryText },
                             { "Varnix.vst3/Contents/Resources/moduleinfo.json", "{}" } });
    auto payload = testPayload();
    payload.Varnix_Win_zip = { archive.getData(), archive.getSize() };
    setInstallPayload (payload);
}
} // namespace varnix::installer::test
