#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <utility>
#include <vector>

// A VST3 host that stops processing (transport stop, a render pass ending)
// asks the plug-in to forget its processing history; the next audio must
// sound exactly as through a fresh instance activated with the same settings.
namespace
{
using Settings = std::vector<std::pair<const char*, const char*>>; // parameter ID, value text

void applySettings (const HostedPlugin& plugin, const Settings& settings)
{
    for (const auto& [id, text] : settings)
        plugin.set (id, text);
}

// What a host does when processing stops and starts again, without deactivating.
void stopAndStartProcessing (const HostedPlugin& plugin)
{
    struct ComponentOf : juce::ExtensionsVisitor
    {
        Steinberg::Vst::IComponent* component = nullptr;
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
    } visitor;
    plugin->getExtensions (visitor);
    auto* component = visitor.component;
    ASSERT_NE (component, nullptr);
    Steinberg::Vst::IAudioProcessor* audio = nullptr;
    ASSERT_EQ (component->queryInterface (Steinberg::Vst::IAudioProcessor_iid, reinterpret_cast<void**> (&audio)),
               Steinberg::kResultOk);
    EXPECT_EQ (audio->setProcessing (false), Steinberg::kResultTrue);
    EXPECT_EQ (audio->setProcessing (true), Steinberg::kResultTrue);
    audio->release();
}

juce::AudioBuffer<float> loudInput()
{
    auto b = testsignal::sine (2, 24000, 1.0f, 90.0);
    for (int i = 0; i < b.getNumSamples(); i += 4000)
        for (int ch = 0; ch < 2; ++ch)
            b.setSample (ch, i, 2.5f); // spikes well over full scale
    return b;
}

// A tone that fades in under short bursts, through every threshold.
juce::AudioBuffer<float> fixedInput()
{
    auto b = testsignal::sine (2, 12000, 0.3f, 220.0);
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        const float burst = (i / 1500) % 2 == 0 ? 1.0f : 0.05f;
        for (int ch = 0; ch < 2; ++ch)
            b.setSample (ch, i, b.getSample (ch, i) * burst * (float) i / (float) b.getNumSamples());
    }
    return b;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return largest;
}

struct ResetCase
{
    const char* name;
    Settings whilePlaying;
    Settings beforeReset;
};
} // namespace

TEST (Vst3Reset, AfterProcessingStopsTheOutputEqualsAFreshInstance)
{
    const ResetCase cases[] = {
        { "SLAM", { { "amount", "8" }, { "release", "400 ms" } }, {} },
        { "GATE slow detector", { { "mode", "GATE" }, { "amount", "5" }, { "attack", "SLOW" } }, {} },
        { "EXPAND with changes before the stop", { { "mode", "EXPAND" }, { "amount", "6" } },
          { { "output", "-4" }, { "mix", "70" } } },
        { "bypass switched on before the stop", { { "amount", "8" } }, { { "bypass", "On" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        HostedPlugin used;
        ASSERT_TRUE (used);
        ASSERT_TRUE (used.prepare());
        applySettings (used, c.whilePlaying);
        used.process (loudInput());
        applySettings (used, c.beforeReset);
        stopAndStartProcessing (used);
        const auto afterReset = used.process (fixedInput());

        HostedPlugin fresh;
        ASSERT_TRUE (fresh);
        applySettings (fresh, c.whilePlaying);
        applySettings (fresh, c.beforeReset);
        ASSERT_TRUE (fresh.prepare());
        const auto freshOut = fresh.process (fixedInput());

        EXPECT_EQ (largestDifference (afterReset, freshOut), 0.0f);
    }
}
