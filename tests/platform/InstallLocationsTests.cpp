#include "platform/InstallLocations.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST (InstallLocations, CommonDataFolderFollowsOverrideThenVariableThenSystem)
{
    ::unsetenv (platform::commonDataRootVariable);
    platform::clearCommonApplicationDataOverride();
    EXPECT_EQ (platform::getCommonApplicationDataFolder(),
               juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory).getFullPathName());

    ::setenv (platform::commonDataRootVariable, "/tmp/varnix-common", 1);
    EXPECT_EQ (platform::getCommonApplicationDataFolder(), "/tmp/varnix-common");

    platform::setCommonApplicationDataOverride ("/tmp/other");
    EXPECT_EQ (platform::getCommonApplicationDataFolder(), "/tmp/other");
    platform::setCommonApplicationDataOverride ({}); // a system that cannot name it
    EXPECT_EQ (platform::getCommonApplicationDataFolder(), juce::String());

    platform::clearCommonApplicationDataOverride();
    ::unsetenv (platform::commonDataRootVariable);
}

TEST (InstallLocations, Vst3FolderIsThePerUserOneUnlessOverridden)
{
    platform::clearVst3InstallFolderOverride();
    EXPECT_EQ (platform::getVst3InstallFolder(),
               juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3").getFullPathName());

    platform::setVst3InstallFolderOverride ("/tmp/x/.vst3");
    EXPECT_EQ (platform::getVst3InstallFolder(), "/tmp/x/.vst3");
    platform::clearVst3InstallFolderOverride();

    platform::setDocumentsFolderOverride ("/tmp/docs");
    EXPECT_EQ (platform::getDocumentsFolder(), "/tmp/docs");
    platform::clearDocumentsFolderOverride();
    EXPECT_EQ (platform::getDocumentsFolder(),
               juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName());
}

TEST (InstallLocations, ReadOnlyIsTheMarkNotTheProcessesRights)
{
    const auto file = juce::File::createTempFile ("readonly");
    ASSERT_TRUE (file.replaceWithText ("x"));
    EXPECT_FALSE (platform::isMarkedReadOnly (file));

    ASSERT_TRUE (file.setReadOnly (true));
    EXPECT_TRUE (platform::isMarkedReadOnly (file)); // also when running as root

    ASSERT_TRUE (file.setReadOnly (false));
    EXPECT_FALSE (platform::isMarkedReadOnly (file));
    EXPECT_FALSE (platform::isMarkedReadOnly (file.getSiblingFile ("not-there-" + juce::Uuid().toString())));
    EXPECT_FALSE (platform::isMarkedReadOnly (juce::File()));
    (void)file.deleteFile();
}
