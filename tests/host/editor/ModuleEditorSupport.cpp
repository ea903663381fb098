#include "tests/host/editor/ModuleEditorSupport.h"

#include "core/platform/StateCodec.h"
#include "core/settings/SharedSettings.h"
#include "tests/support/JuceTestEnvironment.h"

#include <cmath>

namespace vamor::test::moduleeditor
{
namespace
{
// These tests look at the panel and click its keys: the quick start that the
// first window of a fresh settings file shows over it is the overlay tests'
// subject. Written on disk before any module reads the file (after JUCE is up:
// the environment above is registered first).
class FirstOpenDone : public ::testing::Environment
{
public:
    void SetUp() override
    {
        juce::PropertiesFile file (kest::settings::folder().getChildFile ("settings.xml"), kest::settings::options());
        file.setValue (kest::settings::keys::quickStartSeen, true);
        file.saveIfNeeded();
    }
};

const auto* const firstOpenDone = ::testing::AddGlobalTestEnvironment (new FirstOpenDone());
} // namespace

juce::MemoryBlock withUiSize (const void* state, size_t size, double uiSize)
{
    juce::MemoryBlock out;
    if (auto xml = corvane::StateCodec::readBlock (state, (int) size))
    {
        xml->setAttribute ("uiSize", uiSize);
        corvane::StateCodec::writeBlock (*xml, out);
    }
    return out;
}

double uiSizeOf (const void* state, size_t size)
{
    const auto xml = corvane::StateCodec::readBlock (state, (int) size);
    return xml != nullptr && xml->hasAttribute ("uiSize") ? xml->getDoubleAttribute ("uiSize") : std::nan ("");
}

std::string percentName (const ::testing::TestParamInfo<float>& info)
{
    return std::to_string (juce::roundToInt (info.param * 100.0f));
}
} // namespace vamor::test::moduleeditor
