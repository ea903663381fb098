// The plug-in state as a VST3 host keeps it. The module's own block ("VC2!", the
// length, the XML, a zero) sits inside the host's component state; the CLAP module
// stores the same block, so `pluginBlock` is what a cross-module test compares.
//
// Not covered here yet: restoring a block saved by the CLAP module in the VST3
// module and the reverse. That test needs the built CLAP module and a CLAP host
// harness and is to be added where both exist.

#include "tests/unit/platform/TestSupport.h"
#include "tools/render/PluginLoader.h"

#include <gtest/gtest.h>

namespace
{
std::unique_ptr<juce::AudioPluginInstance> load()
{
    juce::String error;
    auto plugin = vamor::tools::loadVst3 (juce::File (VAMOR_VST3_PATH), 48000.0, 512, error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

// The module's own state block inside a host state, or an empty block.
juce::MemoryBlock pluginBlock (const juce::MemoryBlock& hostState)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    const auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock data;
    if (component == nullptr || ! data.fromBase64Encoding (component->getAllSubText()))
        return {};

    const auto* bytes = static_cast<const unsigned char*> (data.getData());
    for (size_t i = 0; i + 9 <= data.getSize(); ++i)
    {
        if (std::memcmp (bytes + i, "VC2!", 4) != 0)
            continue;
        const size_t length = bytes[i + 4] | (bytes[i + 5] << 8) | (bytes[i + 6] << 16) | ((size_t) bytes[i + 7] << 24);
        if (i + 9 + length <= data.getSize())
            return { bytes + i, 9 + length };
    }
    return {};
}

juce::Array<float> valuesOf (juce::AudioProcessor& p)
{
    juce::Array<float> values;
    for (auto* parameter : p.getParameters())
        values.add (parameter->getValue());
    return values;
}

void set (juce::AudioProcessor& p, const char* id, float normalised)
{
    auto* parameter = vamor::tools::findParameter (p, id);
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

    a->setCurrentProgram (4);
    platformtest::pumpMessages (500, [&] { return a->getCurrentProgram() == 4; });
    ASSERT_EQ (a->getCurrentProgram(), 4);
    set (*a, "mix", 0.25f);
    set (*a, "delta", 1.0f);
    platformtest::pumpMessages (100);

    juce::MemoryBlock saved;
    a->getStateInformation (saved);
    const auto block = pluginBlock (saved);
    ASSERT_GT (block.getSize(), 9u) << "the module's own state block is inside the host state";
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
    EXPECT_TRUE (text.contains ("<VAMOR stateVersion=\"1\" presetName=\"" + a->getProgramName (4).fromFirstOccurrenceOf (" - ", false, false) + "\" presetBank=\"factory\""))
        << text;

    b->setStateInformation (saved.getData(), (int) saved.getSize());
    platformtest::pumpMessages (100);
    EXPECT_EQ (valuesOf (*b), valuesOf (*a));
    EXPECT_EQ (b->getCurrentProgram(), 4);

    juce::MemoryBlock again;
    b->getStateInformation (again);
    EXPECT_EQ (pluginBlock (again), block) << "the restored module saves the same bytes";
}

TEST (StateVst3, ADamagedBlockChangesNothing)
{
    auto a = load();
    ASSERT_NE (a, nullptr);
    set (*a, "amount", 0.8f);
    platformtest::pumpMessages (100);
    juce::MemoryBlock saved;
    a->getStateInformation (saved);
    const auto before = valuesOf (*a);

    // The same host state with the module's block made unreadable.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    auto* component = xml->getChildByName ("IComponent");
    ASSERT_NE (component, nullptr);
    juce::MemoryBlock data;
    ASSERT_TRUE (data.fromBase64Encoding (component->getAllSubText()));
    juce::MemoryBlock damaged (data);
    auto* bytes = static_cast<char*> (damaged.getData());
    for (size_t i = 0; i + 4 <= damaged.getSize(); ++i)
        if (std::memcmp (bytes + i, "<VAMOR", 6) == 0)
            bytes[i + 1] = 'X';
    component->deleteAllTextElements();
    component->addTextElement (damaged.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (*xml, hostState);

    set (*a, "amount", 0.2f);
    platformtest::pumpMessages (100);
    const auto changed = valuesOf (*a);
    ASSERT_NE (changed, before);
    a->setStateInformation (hostState.getData(), (int) hostState.getSize());
    platformtest::pumpMessages (100);
    EXPECT_EQ (valuesOf (*a), changed);
}
