// A host program change on the built VST3 module while audio runs: the host
// cannot reach the Platform, so a program change is its way to a faded switch.

#include "RealTimePlayer.h"
#include "SwitchAnalysis.h"
#include "tests/support/PlatformTestSupport.h"
#include "tools/render/PluginLoader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <thread>

namespace
{
juce::Array<float> parameterValues (juce::AudioPluginInstance& plugin)
{
    juce::Array<float> values;
    for (auto* p : plugin.getParameters())
        values.add (p->getValue());
    return values;
}

// One program change to `target` while the audio thread plays; false for a try
// that a held-up thread made take the quick way.
bool programChangeTry (juce::AudioPluginInstance& plugin, int target)
{
    plugin.prepareToPlay (switching::sampleRate, switching::blockSize);
    const auto valuesBefore = parameterValues (plugin);
    switching::Recording rec ((int) (1.5 * switching::sampleRate / switching::blockSize));
    // The first block that started after the host saw the new preset's values:
    // the module reports them from its own message thread as the preset loads.
    std::atomic<int> changeBlock { -1 };
    std::thread audio ([&]
    {
        switching::playInRealTime (plugin, rec, [&] (int b)
        {
            if (changeBlock.load() < 0 && parameterValues (plugin) != valuesBefore)
                changeBlock = b;
        });
    });

    platformtest::pumpMessages (vamor::test::conditionDeadlineMs, [&] { return rec.blocksDone.load() >= rec.numBlocks / 3; });
    const auto blockAtRequest = rec.blocksDone.load();
    plugin.setCurrentProgram (target);
    platformtest::pumpMessages (vamor::test::conditionDeadlineMs, [&] { return rec.finished.load(); });
    audio.join();
    plugin.releaseResources();

    EXPECT_EQ (plugin.getCurrentProgram(), target) << "a program change loads the factory preset";
    EXPECT_NE (parameterValues (plugin), valuesBefore);

    const auto shape = switching::analyse (rec.output, (size_t) (blockAtRequest - 20) * switching::blockSize);

    // The new preset may play louder, so the bound is the larger steady step of
    // before and after; fade-out, silence and the 10 ms fade-in lie between them.
    const auto silenceEnd = shape.silenceStart + shape.silenceLength;
    const auto stepAfter = switching::maxStepIn (rec.output, silenceEnd + 4800, (std::ptrdiff_t) rec.output.size());
    const auto stepAround = switching::maxStepIn (rec.output, shape.silenceStart - 2400, silenceEnd + 4800);
    const auto clickFree = stepAround <= std::max (shape.maxStepBefore, stepAfter) * 1.5f + 2e-3f;

    const auto faded = shape.silenceStart >= (std::ptrdiff_t) blockAtRequest * switching::blockSize
                       && shape.silenceLength >= 1920 && stepAfter > 0.0f && clickFree;
    // A module message thread held up past the recording's end loads the preset
    // after it: nothing of the switch is in it.
    if (! faded && (changeBlock.load() < 0 || switching::heldUp (rec, blockAtRequest - 1, shape)))
    {
        std::cout << "held up, again: " << switching::describe (rec, blockAtRequest - 1, shape) << ", values changed in block "
                  << changeBlock.load() << "\n";
        return false;
    }

    EXPECT_GE (shape.silenceStart, (std::ptrdiff_t) blockAtRequest * switching::blockSize);
    EXPECT_GE (shape.silenceLength, 1920) << "silent while the preset loads and for the 40 ms hold";
    EXPECT_GT (stepAfter, 0.0f) << "open again";
    EXPECT_TRUE (clickFree) << "no click around the switch: " << stepAround;
    return true;
}
} // namespace

TEST (SwitchingVst3, HostProgramChangeIsFadedWhileAudioRuns)
{
    juce::String error;
    auto plugin = vamor::tools::loadVst3 (juce::File (VAMOR_VST3_PATH), switching::sampleRate, switching::blockSize, error);
    ASSERT_NE (plugin, nullptr) << error;
    ASSERT_EQ (plugin->getNumPrograms(), 19) << "Init and the factory presets";
    ASSERT_EQ (plugin->getCurrentProgram(), 0);

    // "Drums - Drum Bus Slam": a preset that changes several values and the
    // level. A try made again goes back to Init.
    EXPECT_TRUE (platformtest::untilATryCounts ([&] { return programChangeTry (*plugin, plugin->getCurrentProgram() == 1 ? 0 : 1); },
                                                120000))
        << "every try was held up";
}
