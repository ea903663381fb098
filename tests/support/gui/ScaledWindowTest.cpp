/*
 * Scale helpers for scaled GUI tests: percent labels for screenshot and instance names, and one
 * test failure per recorded X error.
 */
#include "tests/support/gui/ScaledWindowTest.h"

namespace vamor::test::gui
{
juce::String ScaledWindowTest::percent() const { return percentOf (scale()); }

// Rounds to the nearest whole percent: 0.75 gives "75".
juce::String percentOf (float scale) { return juce::String (juce::roundToInt (scale * 100.0f)); }

void expectNoXErrors()
{
    for (const auto& error : xErrors())
        ADD_FAILURE() << "X error: " << error.text;
}

std::string scaleName (const ::testing::TestParamInfo<float>& info)
{
    return "Percent" + percentOf (info.param).toStdString();
}
} // namespace vamor::test::gui
