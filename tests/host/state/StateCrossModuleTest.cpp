// A state saved by one module restores in the other: the VST3 module keeps the
// block inside its component state, the CLAP module stores the block itself.

#include "Vst3StateBlock.h"
#include "tests/host/clap/ClapTestHost.h"
#include "tests/support/PlatformTestSupport.h"

#include "formats/clap/ClapParameterIds.h"
#include "tools/render/PluginLoader.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vamor::test;
using statehost::pluginBlock;

namespace
{
ClapModule& clapModule()
{
    // A function-local static loads the module on first use and keeps that one copy for both
    // tests.
    static ClapModule m (VAMOR_CLAP_PATH);
    return m;
}

std::unique_ptr<juce::AudioPluginInstance> loadVst3()
{
    juce::String error;
    auto plugin = vamor::tools::loadVst3 (juce::File (VAMOR_VST3_PATH), 48000.0, 512, error);
    // A function that returns a value cannot use ASSERT here, so callers assert on the null
    // themselves.
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

juce::MemoryBlock saveClap (TestHost& h)
{
    ChunkedOutput out (100);
    EXPECT_TRUE (h.extension<clap_plugin_state_t> (CLAP_EXT_STATE)->save (h.plugin(), out.get()));
    return { out.bytes.data(), out.bytes.size() };
}

bool loadClap (TestHost& h, const juce::MemoryBlock& block)
{
    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    ChunkedInput in ({ bytes, bytes + block.getSize() }, 100, false);
    return h.extension<clap_plugin_state_t> (CLAP_EXT_STATE)->load (h.plugin(), in.get());
}

juce::MemoryBlock saveVst3 (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    // This is the whole state a VST3 host stores, and the plug-in's own block is nested inside it.
    plugin.getStateInformation (hostState);
    return hostState;
}
} // namespace

TEST (StateCrossModule, Vst3StateRestoresInTheClapModule)
{
    auto vst3 = loadVst3();
    ASSERT_NE (vst3, nullptr);
    // The module loads a host's program on its message thread.
    ASSERT_TRUE (vamor::tools::selectProgram (*vst3, 7));
    ASSERT_EQ (vst3->getCurrentProgram(), 7);
    // Saved so waitForStateChange can tell when the parameter changes below have reached the
    // state.
    const auto programState = saveVst3 (*vst3);
    for (const auto& [id, normalised] : { std::pair { "mix", 0.42f }, std::pair { "delta", 1.0f } })
    {
        auto* parameter = vamor::tools::findParameter (*vst3, id);
        ASSERT_NE (parameter, nullptr) << id;
        // The begin and end of the gesture surround each change, as a host's automation would send
        // them.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (normalised);
        parameter->endChangeGesture();
    }
    ASSERT_TRUE (vamor::tools::waitForStateChange (*vst3, programState));

    const auto block = pluginBlock (saveVst3 (*vst3));
    ASSERT_GT (block.getSize(), 9u);
    // Skips the first 8 bytes and the final byte. A 20-byte block gives 11 bytes of text starting
    // at offset 8, and the size check above keeps at least one byte.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
    ASSERT_TRUE (text.contains ("presetBank=\"factory\"")) << text;

    TestHost clap;
    ASSERT_NE (clap.createPlugin (clapModule()), nullptr);
    ASSERT_TRUE (loadClap (clap, block));
    // Saving again from the CLAP module must give back the same bytes it loaded.
    EXPECT_EQ (saveClap (clap), block) << "every value, the identity, the scale and the bindings arrived";

    double mix = 0.0;
    ASSERT_TRUE (clap.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS)->get_value (clap.plugin(), vamor::clap::parameterIdFor ("mix"), &mix));
    // get_value gives plain units: the normalised 0.42 set on the VST3 side reads back as 42.
    EXPECT_NEAR (mix, 42.0, 1e-4);
}

TEST (StateCrossModule, ClapStateRestoresInTheVst3Module)
{
    TestHost clap;
    ASSERT_NE (clap.createPlugin (clapModule()), nullptr);
    EventList events;
    events.addParamValue (0, vamor::clap::parameterIdFor ("amount"), 7.5);
    events.addParamValue (0, vamor::clap::parameterIdFor ("mode"), 2.0);
    events.addParamValue (0, vamor::clap::parameterIdFor ("sclisten"), 1.0);
    OutputEvents ignored;
    // flush applies the events without any audio processing, and the events the plug-in sends back
    // are ignored.
    clap.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS)->flush (clap.plugin(), events.get(), ignored.get());
    const auto block = saveClap (clap);
    // The CLAP module's saved state is the block itself, starting with these four bytes.
    ASSERT_EQ (std::memcmp (block.getData(), "VC2!", 4), 0);

    auto vst3 = loadVst3();
    ASSERT_NE (vst3, nullptr);
    // Puts the CLAP block into a fresh VST3 state in place of the plug-in's own block.
    const auto hostState = statehost::withPluginBlock (saveVst3 (*vst3), block);
    ASSERT_GT (hostState.getSize(), 0u);
    vst3->setStateInformation (hostState.getData(), (int) hostState.getSize());

    // Saving from the VST3 module again must nest exactly the block it was given.
    EXPECT_EQ (pluginBlock (saveVst3 (*vst3)), block);
    const auto* amount = vamor::tools::findParameter (*vst3, "amount");
    ASSERT_NE (amount, nullptr);
    // The host hears of the restored values from the module on its message thread.
    platformtest::pumpMessages (vamor::test::conditionDeadlineMs, [&] { return std::abs (amount->getValue() - 0.75f) <= 1e-6f; });
    EXPECT_NEAR (amount->getValue(), 0.75f, 1e-6f);
}
