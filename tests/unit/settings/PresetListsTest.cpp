#include "core/presets/PresetStore.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// A host closes the last plug-in window and opens another: the framework shuts
// down and starts again while other threads go on. The preset lists are read
// through the settings helpers, which never hand out anything that the
// framework's shut-down could release under the reader.
TEST (PresetLists, AreReadSafelyWhileTheFrameworkShutsDownAndStartsAgain)
{
    corvane::writeFavourites ({ "F:Room Nuke", "U:Mine" });
    const juce::StringArray expected { "F:Room Nuke", "U:Mine" };

    std::atomic<bool> stop { false };
    std::atomic<int> reads { 0 }, wrong { 0 };
    std::thread reader ([&]
    {
        while (! stop)
        {
            if (corvane::readFavourites() != expected)
                ++wrong;
            ++reads;
        }
    });

    // The reader is under way before the framework goes up and down, and still after.
    const auto started = [&] (int atLeast)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 20000;
        while (reads < atLeast && juce::Time::getMillisecondCounter() < deadline)
            std::this_thread::yield();
        return reads >= atLeast;
    };
    ASSERT_TRUE (started (1));

    for (int i = 0; i < 200; ++i)
    {
        juce::ScopedJuceInitialiser_GUI framework;
        EXPECT_EQ (corvane::readFavourites(), expected);
    }
    const int afterLastShutDown = reads;
    EXPECT_TRUE (started (afterLastShutDown + 1));
    stop = true;
    reader.join();

    EXPECT_EQ (wrong.load(), 0);
}
