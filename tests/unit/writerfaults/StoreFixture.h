#pragma once

#include "core/settings/SettingsStore.h"
#include "kit/online/Product.h"
#include "tests/support/MessageLoop.h"
#include "tests/unit/writerfaults/Faults.h"

#include <gtest/gtest.h>

#include <functional>

namespace vamor::test
{
inline bool waitFor (const std::function<bool()>& condition)
{
    return waitUntil (conditionDeadlineMs, condition);
}

// The name the settings writer's thread gives itself.
inline juce::String settingsWriterThread()
{
    return juce::String (kest::online::productName) + " settings";
}

// A settings store's file in a folder of its own under the test's HOME, read
// back as the next start would read it. Every fault is disarmed at the end.
class StoreFixture : public ::testing::Test
{
protected:
    void SetUp() override { folder.deleteRecursively(); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::String onDisk (const juce::String& key) const
    {
        juce::PropertiesFile f (file, juce::PropertiesFile::Options());
        return f.getValue (key, "(none)");
    }

    static void set (kest::settings::SettingsStore& store, const juce::String& key, const juce::var& value)
    {
        store.update ([key, value] (juce::PropertySet& s) { s.setValue (key, value); });
    }

    faults::DisarmedAtEnd disarmed;
    juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("store");
    juce::File file = folder.getChildFile ("settings.xml");
};
} // namespace vamor::test
