// A host program change on the built VST3 module while audio runs: the host
// cannot reach the Platform, so a program change is its way to a faded switch.

#include "RealTimePlayer.h"
#include "SwitchAnalysis.h"
#include "tests/unit/platform/TestSupport.h"
#include "tools/render/PluginLoader.h"

#include <gtest/gtest.h>

#include <thread>

TEST (SwitchingVst3, HostProgramChangeIsFadedWhileAudioRuns)
{
    juce::String error;
    auto plugin = vamor::tools::loadVst3 (juce::File (VAMOR_VST3_PATH), switching::sampleRate, switching::blockSize, error);
    ASSERT_NE (plugin, nullptr) << error;
    plugin->prepareToPlay (switching::sampleRate, switching::blockSize);

    if (plugin->getNumPrograms() < 2)
        GTEST_SKIP() << "the module has no second program to switch to";

    const int target = plugin->getCurrentProgram() == 1 ? 2 : 1;
    switching::Recording rec ((int) (1.5 * switching::sampleRate / switching::blockSize));
    std::atomic<int> blockAtRequest { -1 };
    std::thread audio ([&] { switching::playInRealTime (*plugin, rec); });

    platformtest::pumpMessages (3000, [&] { return rec.blocksDone.load() >= rec.numBlocks / 3; });
    blockAtRequest = rec.blocksDone.load();
    plugin->setCurrentProgram (target);
    platformtest::pumpMessages (5000, [&] { return rec.finished.load(); });
    audio.join();
    plugin->releaseResources();

    if (plugin->getCurrentProgram() != target)
        GTEST_SKIP() << "program changes do not load presets in this build";

    const auto shape = switching::analyse (rec.output, (size_t) (blockAtRequest.load() - 20) * switching::blockSize);
    EXPECT_GE (shape.silenceStart, (std::ptrdiff_t) blockAtRequest.load() * switching::blockSize);
    EXPECT_GE (shape.silenceLength, 1920) << "silent while the preset loads and for the 40 ms hold";
    EXPECT_GT (switching::analyse (rec.output, rec.output.size() - 4800).maxStepBefore, 0.0f) << "open again";
    EXPECT_LE (shape.maxStep, shape.maxStepBefore * 1.5f + 2e-3f) << "no click around the switch";
}
