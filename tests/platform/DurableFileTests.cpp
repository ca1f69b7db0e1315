#include "platform/DurableFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

TEST (DurableFile, FlushWritesTheBufferedBytes)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("varnix-durable-" + juce::String (::getpid()), ".txt", false);
    {
        juce::FileOutputStream stream (file, 256);
        ASSERT_TRUE (stream.openedOk());
        stream.writeText ("line\r\n", false, false, nullptr);
        EXPECT_EQ (file.getSize(), 0); // still in the buffer

        EXPECT_TRUE (platform::flushToDisk (stream));
        EXPECT_EQ (file.loadFileAsString(), "line\r\n");
    }
    file.deleteFile();

    juce::FileOutputStream unopened (juce::File ("/nonexistent-folder/varnix/x.txt"));
    EXPECT_FALSE (platform::flushToDisk (unopened));
}
