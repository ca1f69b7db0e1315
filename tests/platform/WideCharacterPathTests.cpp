// Every file and folder call of the platform layer with names outside ASCII: on Windows
// they go through the system's wide-character calls, where a narrow call would take the
// ANSI code page and lose such a name.
#include "platform/DurableFile.h"
#include "platform/EnvironmentVariables.h"
#include "platform/FileAttributes.h"
#include "platform/PathRename.h"

#include "PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace
{
// Each test runs once per name. The members depend on their order: scratch is built from the name
// first and folder then takes its path, so swapping the two lines would read scratch before it
// exists.
class WideCharacterPath : public ::testing::TestWithParam<juce::String>
{
protected:
    platformtest::TempFolder scratch { GetParam() };
    juce::File folder = scratch.get();
};

/** The names the system lists in the folder, as they are. */
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    // The system lists entries in no fixed order, so they are sorted, with case counting, to
    // compare with a fixed list. A name with " copy.txt" then comes before the same name with
    // ".txt", because a space sorts below a full stop.
    names.sort (false);
    return names;
}
} // namespace

TEST_P (WideCharacterPath, FoldersAreMadeAndSeenUnderTheirOwnNames)
{
    const auto name = GetParam();
    // Two levels, neither there yet, so createFolders has to make the parent as well.
    const auto inner = folder.getChildFile (name).getChildFile (name + " 2");
    ASSERT_TRUE (platform::createFolders (inner).wasOk());

    EXPECT_TRUE (inner.isDirectory());
    // The listing isn't recursive: only the outer folder shows, and under exactly the name asked
    // for.
    EXPECT_EQ (namesIn (folder), juce::StringArray (name));
    EXPECT_EQ (platform::getPathKind (inner), platform::PathKind::folder);
    EXPECT_TRUE (platform::pathExists (inner.getFullPathName()));
    EXPECT_TRUE (platform::pathExists (folder.getFullPathName()));
    EXPECT_FALSE (platform::pathExists (folder.getChildFile (name + "-missing").getFullPathName()));
    EXPECT_EQ (platform::getPathKind (folder.getChildFile (name + "-missing")), platform::PathKind::missing);
    EXPECT_FALSE (platform::pathExists ({}));
}

TEST_P (WideCharacterPath, DurableReplacementsWriteAndReplaceTheFileOfThatName)
{
    const auto name = GetParam();
    const auto target = folder.getChildFile (name + ".txt");
    const auto content = name + juce::String (juce::CharPointer_UTF8 (" \xe2\x82\xac\n"));

    // The target doesn't exist yet, so this call has to create it; the one with "second" has to
    // replace it.
    ASSERT_TRUE (platform::replaceFileDurably (target, content));
    EXPECT_EQ (platform::getPathKind (target), platform::PathKind::file);
    EXPECT_EQ (target.loadFileAsString(), content);

    ASSERT_TRUE (platform::replaceFileDurably (target, "second"));
    EXPECT_EQ (target.loadFileAsString(), "second");

    const auto copy = folder.getChildFile (name + " copy.txt");
    ASSERT_TRUE (platform::replaceFileWithCopyDurably (copy, target));
    EXPECT_EQ (copy.loadFileAsString(), "second");

    // Nothing staged is left behind: just the two files.
    EXPECT_EQ (namesIn (folder), juce::StringArray (name + " copy.txt", name + ".txt"));
}

TEST_P (WideCharacterPath, RenamesReplaceInOneStepAndLinksNameTheSameFile)
{
    const auto name = GetParam();
    const auto from = folder.getChildFile (name + ".new");
    const auto to = folder.getChildFile (name + ".val");
    // Both files exist beforehand, so the rename has to replace its target rather than fail on it.
    ASSERT_TRUE (from.replaceWithText ("new") && to.replaceWithText ("old"));

    ASSERT_TRUE (platform::renamePath (from, to)) << std::strerror (errno);
    EXPECT_FALSE (from.exists());
    EXPECT_EQ (to.loadFileAsString(), "new");

    // A folder too, under a new name of its own.
    const auto sub = folder.getChildFile (name + " folder");
    ASSERT_TRUE (sub.createDirectory());
    ASSERT_TRUE (platform::renamePath (sub, folder.getChildFile (name + " moved")));
    EXPECT_TRUE (folder.getChildFile (name + " moved").isDirectory());

    // Cleared first, so that ENOENT can only come from the failed rename of the missing file.
    errno = 0;
    EXPECT_FALSE (platform::renamePath (folder.getChildFile (name + ".gone"), to));
    EXPECT_EQ (errno, ENOENT);

    const auto second = folder.getChildFile (name + ".second");
    // After the link both names lead to one file. Renaming the third file onto the first name
    // changes only what that name leads to; had its content been written into the existing file,
    // the second name would read "third" too.
    ASSERT_TRUE (platform::linkPath (to, second)) << std::strerror (errno);
    EXPECT_EQ (second.loadFileAsString(), "new");
    ASSERT_TRUE (platform::replaceFileDurably (folder.getChildFile (name + ".third"), "third"));
    ASSERT_TRUE (platform::renamePath (folder.getChildFile (name + ".third"), to));
    EXPECT_EQ (second.loadFileAsString(), "new"); // the old file lives on under its second name
    EXPECT_EQ (to.loadFileAsString(), "third");
}

TEST_P (WideCharacterPath, AnExchangeSwapsOrSaysItCannotAndChangesNothing)
{
    const auto name = GetParam();
    const auto a = folder.getChildFile (name + " a");
    const auto b = folder.getChildFile (name + " b");
    // create() also makes the missing parent folder, so a and b are folders that differ in the
    // content of their file x.
    ASSERT_TRUE (a.getChildFile ("x").create().wasOk() && a.getChildFile ("x").replaceWithText ("first"));
    ASSERT_TRUE (b.getChildFile ("x").create().wasOk() && b.getChildFile ("x").replaceWithText ("second"));

    errno = 0;
    // Both outcomes pass, but each is checked on both sides: a success must have swapped the two
    // folders, and a failure must leave them as they were, with an errno that says the exchange
    // isn't available.
    if (platform::exchangePaths (a, b))
    {
        EXPECT_EQ (a.getChildFile ("x").loadFileAsString(), "second");
        EXPECT_EQ (b.getChildFile ("x").loadFileAsString(), "first");
    }
    else
    {
        // Windows, or a file system without the exchange.
        EXPECT_TRUE (errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) << std::strerror (errno);
        EXPECT_EQ (a.getChildFile ("x").loadFileAsString(), "first");
        EXPECT_EQ (b.getChildFile ("x").loadFileAsString(), "second");
    }
}

TEST_P (WideCharacterPath, EnvironmentVariablesKeepTheName)
{
    constexpr const char* variable = "VARNIX_PLATFORM_TEST_VARIABLE";
    const auto value = folder.getFullPathName();
    {
        const platform::ScopedEnvironmentVariable scoped (variable, value);
        EXPECT_EQ (platform::getEnvironmentVariable (variable), value);
        EXPECT_EQ (juce::SystemStats::getEnvironmentVariable (variable, "unset"), value);
    }
    // The variable was unset before the scope, so the end of the scope has to leave it unset
    // again.
    EXPECT_EQ (platform::getEnvironmentVariable (variable), juce::String());

    ASSERT_TRUE (platform::setEnvironmentVariable (variable, "before"));
    {
        // Without a value the scope removes the variable, and its end brings "before" back.
        const platform::ScopedEnvironmentVariable removed (variable);
        EXPECT_EQ (platform::getEnvironmentVariable (variable), juce::String());
    }
    EXPECT_EQ (platform::getEnvironmentVariable (variable), "before");
    // The environment belongs to the whole process and this test runs again for the next name,
    // where the first scope must again start with the variable unset.
    EXPECT_TRUE (platform::removeEnvironmentVariable (variable));
    EXPECT_EQ (juce::SystemStats::getEnvironmentVariable (variable, "unset"), "unset");
}

// Test names may hold only letters, digits and underscores, so a run is named by its index, such
// as name0, and not by the name under test.
INSTANTIATE_TEST_SUITE_P (Names, WideCharacterPath, ::testing::ValuesIn (platformtest::nonAsciiNames()),
                          [] (const auto& info) { return "name" + std::to_string (info.index); });
