#pragma once

#include "tests/support/gui/GuiHarness.h"

#include <string>

namespace vamor::test::gui
{
// "75", "100", "200": a scale as screenshot names give it.
juce::String percentOf (float scale);
// Fails the running test for each X error recorded since clearXErrors().
void expectNoXErrors();

// A GUI test run once per window scale, the scale being its parameter. An X
// error made while it runs fails it: fixtures that close windows in TearDown
// do so before calling this TearDown, so errors from closing count too.
class ScaledWindowTest : public ::testing::TestWithParam<float>
{
protected:
    void SetUp() override { clearXErrors(); }
    void TearDown() override { expectNoXErrors(); }

    float scale() const { return GetParam(); }
    juce::String percent() const;
};

// Names the instances of a scaled test "Percent75", "Percent100", "Percent200".
std::string scaleName (const ::testing::TestParamInfo<float>& info);
} // namespace vamor::test::gui
