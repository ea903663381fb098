// The plug-in state as a VST3 host keeps it (the CLAP module's side: StateCrossModuleTest).

#include "Vst3StateBlock.h"
#include "tests/support/PlatformTestSupport.h"
#include "tools/render/PluginLoader.h"

#include <gtest/gtest.h>

#include <algorithm>

using statehost::pluginBlock;

namespace
{
// Loads the built VST3 at 48 kHz with 512-sample blocks. It uses EXPECT because gtest's ASSERT
// macros only work in functions returning void, so each caller checks the pointer itself.
std::unique_ptr<juce::AudioPluginInstance> load()
{
    juce::String error;
    auto plugin = vamor::tools::loadVst3 (juce::File (VAMOR_VST3_PATH), 48000.0, 512, error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

// Values come in getParameters() order, so two instances of the same module compare element by
// element.
juce::Array<float> valuesOf (juce::AudioProcessor& p)
{
    juce::Array<float> values;
    for (auto* parameter : p.getParameters())
        values.add (parameter->getValue());
    return values;
}

juce::MemoryBlock stateOf (juce::AudioPluginInstance& p)
{
    juce::MemoryBlock state;
    p.getStateInformation (state);
    return state;
}

void set (juce::AudioProcessor& p, const char* id, float normalised)
{
    auto* parameter = vamor::tools::findParameter (p, id);
    // A missing id fails the test and returns from set() at once.
    ASSERT_NE (parameter, nullptr) << id;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalised);
    parameter->endChangeGesture();
}
} // namespace

TEST (StateVst3, AStateRoundTripsThroughTheModule)
{
    auto a = load();
    auto b = load();
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);

    // The module loads a host's program on its message thread.
    ASSERT_TRUE (vamor::tools::selectProgram (*a, 4));
    ASSERT_EQ (a->getCurrentProgram(), 4);
    const auto programState = stateOf (*a);
    set (*a, "mix", 0.25f);
    set (*a, "delta", 1.0f);
    // Waits until the state differs from the program's, so both changes have reached the module
    // before it is saved.
    ASSERT_TRUE (vamor::tools::waitForStateChange (*a, programState));
    EXPECT_FLOAT_EQ (vamor::tools::findParameter (*a, "mix")->getValue(), 0.25f);

    juce::MemoryBlock saved;
    a->getStateInformation (saved);
    const auto block = pluginBlock (saved);
    ASSERT_GT (block.getSize(), 9u) << "the module's own state block is inside the host state";
    // The block is "VC2!", a 4-byte length, the XML and one trailing byte. So the text starts 8
    // bytes in and is 9 bytes shorter than the block.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
    // The state's preset name is the program name after its first " - ", e.g. "Drum Bus Slam" from
    // "Drums - Drum Bus Slam".
    EXPECT_TRUE (text.contains ("<VAMOR stateVersion=\"1\" presetName=\"" + a->getProgramName (4).fromFirstOccurrenceOf (" - ", false, false) + "\" presetBank=\"factory\""))
        << text;

    b->setStateInformation (saved.getData(), (int) saved.getSize());
    // The host hears of the restored values from the module on its message thread.
    platformtest::pumpMessages (vamor::test::conditionDeadlineMs, [&] { return valuesOf (*b) == valuesOf (*a); });
    EXPECT_EQ (valuesOf (*b), valuesOf (*a));
    EXPECT_EQ (b->getCurrentProgram(), 4);

    juce::MemoryBlock again;
    b->getStateInformation (again);
    // Only the module's block is compared, not the host's wrapper around it.
    EXPECT_EQ (pluginBlock (again), block) << "the restored module saves the same bytes";
}

TEST (StateVst3, ADamagedBlockChangesNothing)
{
    auto a = load();
    ASSERT_NE (a, nullptr);
    const auto initial = stateOf (*a);
    set (*a, "amount", 0.8f);
    ASSERT_TRUE (vamor::tools::waitForStateChange (*a, initial));
    juce::MemoryBlock saved;
    a->getStateInformation (saved);
    const auto before = valuesOf (*a);

    // The same host state with another root element in the module's block.
    auto damaged = pluginBlock (saved);
    auto* text = static_cast<char*> (damaged.getData());
    // Searches the 6 characters of "<VAMOR", without the terminator.
    auto* root = std::search (text, text + damaged.getSize(), "<VAMOR", "<VAMOR" + 6);
    ASSERT_NE (root, text + damaged.getSize());
    // Makes "<XAMOR", which has the same length, so the block's length field still matches and
    // only the root name is wrong.
    root[1] = 'X';
    const auto hostState = statehost::withPluginBlock (saved, damaged);
    ASSERT_GT (hostState.getSize(), 0u);

    // Moves the value away from the saved one first, so a restore that did take effect would show.
    set (*a, "amount", 0.2f);
    ASSERT_TRUE (vamor::tools::waitForStateChange (*a, saved));
    const auto changed = valuesOf (*a);
    ASSERT_NE (changed, before);
    a->setStateInformation (hostState.getData(), (int) hostState.getSize());
    // Runs anything the restore posted to the message thread before the values are checked.
    vamor::test::dispatchPendingMessages();
    EXPECT_EQ (valuesOf (*a), changed);
}
