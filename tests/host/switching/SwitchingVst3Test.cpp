// A host program change on the built VST3 module while audio runs: the host
// cannot reach the Platform, so a program change is its way to a faded switch.

#include "RealTimePlayer.h"
#include "SwitchAnalysis.h"
#include "tests/support/PlatformTestSupport.h"
#include "tools/render/PluginLoader.h"

#include <gtest/gtest.h>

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
} // namespace

TEST (SwitchingVst3, HostProgramChangeIsFadedWhileAudioRuns)
{
    juce::String error;
    auto plugin = vamor::tools::loadVst3 (juce::File (VAMOR_VST3_PATH), switching::sampleRate, switching::blockSize, error);
    ASSERT_NE (plugin, nullptr) << error;
    plugin->prepareToPlay (switching::sampleRate, switching::blockSize);

    ASSERT_EQ (plugin->getNumPrograms(), 19) << "Init and the factory presets";
    ASSERT_EQ (plugin->getCurrentProgram(), 0);

    // "Drums - Drum Bus Slam": a preset that changes several values and the level.
    const int target = 1;
    const auto valuesBefore = parameterValues (*plugin);
    switching::Recording rec ((int) (1.5 * switching::sampleRate / switching::blockSize));
    std::atomic<int> blockAtRequest { -1 };
    std::thread audio ([&] { switching::playInRealTime (*plugin, rec); });

    platformtest::pumpMessages (3000, [&] { return rec.blocksDone.load() >= rec.numBlocks / 3; });
    blockAtRequest = rec.blocksDone.load();
    plugin->setCurrentProgram (target);
    platformtest::pumpMessages (5000, [&] { return rec.finished.load(); });
    audio.join();
    plugin->releaseResources();

    ASSERT_EQ (plugin->getCurrentProgram(), target) << "a program change loads the factory preset";
    EXPECT_NE (parameterValues (*plugin), valuesBefore);

    const auto shape = switching::analyse (rec.output, (size_t) (blockAtRequest.load() - 20) * switching::blockSize);
    EXPECT_GE (shape.silenceStart, (std::ptrdiff_t) blockAtRequest.load() * switching::blockSize);
    EXPECT_GE (shape.silenceLength, 1920) << "silent while the preset loads and for the 40 ms hold";

    // The new preset may play louder, so the bound is the larger steady step of
    // before and after; fade-out, silence and the 10 ms fade-in lie between them.
    const auto silenceEnd = shape.silenceStart + shape.silenceLength;
    const auto stepAfter = switching::maxStepIn (rec.output, silenceEnd + 4800, (std::ptrdiff_t) rec.output.size());
    const auto stepAround = switching::maxStepIn (rec.output, shape.silenceStart - 2400, silenceEnd + 4800);
    EXPECT_GT (stepAfter, 0.0f) << "open again";
    EXPECT_LE (stepAround, std::max (shape.maxStepBefore, stepAfter) * 1.5f + 2e-3f) << "no click around the switch";
}
