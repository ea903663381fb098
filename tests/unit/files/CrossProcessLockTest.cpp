#include "kit/files/CrossProcessLock.h"

#include <gtest/gtest.h>

namespace
{
const juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("cross-process-lock");
} // namespace

// Two holders in one process stand for the two plug-in modules, each with its own
// copy of the lock code: they must exclude each other as two processes do.
TEST (CrossProcessLock, AnotherHolderInTheSameProcessWaitsForIt)
{
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto lockFile = folder.getChildFile ("settings.xml.lock");
    {
        kest::CrossProcessLock first (lockFile, 1000);
        ASSERT_TRUE (first.isLocked());
        EXPECT_TRUE (first.failureReason().isEmpty());

        kest::CrossProcessLock second (lockFile, 50);
        EXPECT_FALSE (second.isLocked());
        EXPECT_EQ (second.failureReason(), "another program kept the file locked");
    }

    kest::CrossProcessLock third (lockFile, 0);
    EXPECT_TRUE (third.isLocked()) << "free again once the first holder is gone";
    folder.deleteRecursively();
}

TEST (CrossProcessLock, NoFolderNoLock)
{
    kest::CrossProcessLock lock (folder.getChildFile ("missing/settings.xml.lock"), 1000);
    EXPECT_FALSE (lock.isLocked());
    EXPECT_FALSE (lock.failureReason().isEmpty());
}
