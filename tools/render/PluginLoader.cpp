#include "tools/render/PluginLoader.h"

#include "core/ParameterIds.h"

#include <cmath>

namespace vamor::tools
{
std::unique_ptr<juce::AudioPluginInstance> loadVst3 (const juce::File& module, double sampleRate, int blockSize,
                                                     juce::String& error)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, module.getFullPathName());

    if (descriptions.isEmpty())
    {
        error = "no VST3 plug-in found in " + module.getFullPathName();
        return {};
    }

    auto instance = format.createInstanceFromDescription (*descriptions[0], sampleRate, blockSize, error);
    return instance;
}

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& p, const juce::String& id)
{
    // VST3 numbers its parameters, so the hosted side knows no string IDs; the
    // plug-in's parameters come first, in layout order.
    const auto& params = p.getParameters();
    for (int i = 0; i < corvane::ids::numParameters; ++i)
        if (id == corvane::ids::all[i])
            return i < params.size() ? params[i] : nullptr;
    return nullptr;
}

bool setParameterFromText (juce::AudioProcessor& p, const juce::String& id, const juce::String& text)
{
    auto* param = findParameter (p, id);
    if (param == nullptr)
        return false;

    param->beginChangeGesture();
    param->setValueNotifyingHost (param->getValueForText (text));
    param->endChangeGesture();
    return true;
}

void processInBlocks (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, int blockSize)
{
    const int totalChannels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> block (totalChannels, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const int n = juce::jmin (blockSize, audio.getNumSamples() - start);
        block.setSize (totalChannels, n, false, false, true);
        block.clear();
        for (int ch = 0; ch < juce::jmin (audio.getNumChannels(), totalChannels); ++ch)
            block.copyFrom (ch, 0, audio, ch, start, n);

        plugin.processBlock (block, midi);
        midi.clear();

        for (int ch = 0; ch < juce::jmin (audio.getNumChannels(), plugin.getMainBusNumOutputChannels()); ++ch)
            audio.copyFrom (ch, start, block, ch, 0, n);
    }
}

juce::AudioBuffer<float> makeDemoSignal (double sampleRate, double seconds)
{
    const int length = (int) (sampleRate * seconds);
    juce::AudioBuffer<float> out (2, length);
    out.clear();

    // A steady 220 Hz tone under four hits a second: a decaying thump with a
    // noisy click on top. Noise comes from a fixed-seed LCG so renders repeat.
    uint32_t seed = 12345;
    const double hitInterval = sampleRate * 0.25;
    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        const double sinceHit = std::fmod ((double) i, hitInterval) / sampleRate;
        const double envelope = std::exp (-sinceHit * 18.0);
        const double thump = std::sin (2.0 * juce::MathConstants<double>::pi * (60.0 + 90.0 * std::exp (-sinceHit * 40.0)) * sinceHit);
        seed = seed * 1664525u + 1013904223u;
        const double noise = ((double) (seed >> 8) / (double) (1u << 24)) * 2.0 - 1.0;
        const double click = noise * std::exp (-sinceHit * 120.0);
        const double tone = 0.12 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t);
        const double sample = 0.6 * envelope * thump + 0.25 * click + tone;
        out.setSample (0, i, (float) sample);
        out.setSample (1, i, (float) (sample * 0.9 + 0.02 * noise));
    }
    return out;
}
} // namespace vamor::tools
