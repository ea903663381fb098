#include "tests/host/editor/ModuleEditorSupport.h"

#include "core/platform/StateCodec.h"

#include <cmath>

namespace vamor::test::moduleeditor
{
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
