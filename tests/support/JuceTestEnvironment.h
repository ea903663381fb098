#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

// Processors start timers, drawables are components and hosting needs a message
// manager: a test program that includes this header gets JUCE initialised for
// its whole run. The inline variable registers the environment once per program,
// however many files include it.
namespace vamor::test
{
class JuceTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juce.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};

inline ::testing::Environment* const juceTestEnvironment =
    ::testing::AddGlobalTestEnvironment (new JuceTestEnvironment());
} // namespace vamor::test
