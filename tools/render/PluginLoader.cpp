/*
 * Hosts the built VST3 for the command-line tools. loadVst3 creates an instance from the module's
 * first description. Parameters are then found through the numeric ID the VST3 side knows.
 * Programs are chosen by name and confirmed by polling the plug-in's state while the message loop
 * runs. Audio is pushed through in fixed-size blocks. makeDemoSignal synthesises a repeatable test
 * signal that needs no input file.
 */
#include "tools/render/PluginLoader.h"

#include <cmath>

namespace vamor::tools
{
std::unique_ptr<juce::AudioPluginInstance> loadVst3 (const juce::File& module, double sampleRate, int blockSize,
                                                     juce::String& error)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    // A module may describe several plug-ins; only the first description found is instantiated.
    format.findAllTypesForFile (descriptions, module.getFullPathName());

    if (descriptions.isEmpty())
    {
        error = "no VST3 plug-in found in " + module.getFullPathName();
        return {};
    }

    // On failure createInstanceFromDescription returns null and leaves its message in error.
    auto instance = format.createInstanceFromDescription (*descriptions[0], sampleRate, blockSize, error);
    return instance;
}

uint32_t vst3ParameterNumber (const juce::String& id)
{
    // hashCode may be negative; the mask clears the top bit, so the result lies in 0..2^31-1.
    return (uint32_t) id.hashCode() & 0x7fffffffu;
}

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& p, const juce::String& id)
{
    if (id.isEmpty())
        return nullptr;

    // The hosted side knows VST3 parameter numbers only.
    const auto number = juce::String (vst3ParameterNumber (id));
    for (auto* param : p.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (param))
            if (hosted->getParameterID() == number)
                return param;
    return nullptr;
}

bool setParameterFromText (juce::AudioProcessor& p, const juce::String& id, const juce::String& text)
{
    auto* param = findParameter (p, id);
    if (param == nullptr)
        return false;

    // getValueForText lets the plug-in parse the text into a normalised value; the gesture
    // brackets the change as one edit.
    param->beginChangeGesture();
    param->setValueNotifyingHost (param->getValueForText (text));
    param->endChangeGesture();
    return true;
}

int findProgram (juce::AudioProcessor& p, const juce::String& name)
{
    for (int i = 0; i < p.getNumPrograms(); ++i)
    {
        const auto program = p.getProgramName (i);
        // An empty name never matches, which keeps it from matching every name ending in " - ".
        // For example, "Drum Bus Slam" finds "Drums - Drum Bus Slam". The lowest matching index
        // wins.
        if (name.isNotEmpty() && (program == name || program.endsWith (" - " + name)))
            return i;
    }
    return -1;
}

bool selectProgram (juce::AudioPluginInstance& plugin, int index, int deadlineMs)
{
    if (index < 0 || index >= plugin.getNumPrograms())
        return false;
    if (plugin.getCurrentProgram() == index)
        return true;

    // The loaded program shows in the plug-in's state (its name at least).
    juce::MemoryBlock before;
    // The snapshot is taken before switching so that the change can be detected; if the new
    // program's state equals the old one, the wait times out and returns false.
    plugin.getStateInformation (before);
    plugin.setCurrentProgram (index);
    return waitForStateChange (plugin, before, deadlineMs);
}

bool waitForStateChange (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& before, int deadlineMs)
{
    // The deadline is absolute. Each pass reads the state, then runs the message loop for 1 ms so
    // that work queued on the message thread can run before the next check.
    const auto end = juce::Time::getMillisecondCounterHiRes() + deadlineMs;
    juce::MemoryBlock now;
    for (;;)
    {
        plugin.getStateInformation (now);
        if (now != before)
            return true;
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
}

void processInBlocks (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, int blockSize,
                      const juce::AudioBuffer<float>* sidechain)
{
    // The block holds the larger of the input and output channel counts, so processBlock can read
    // inputs and write all outputs in place.
    const int totalChannels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    const int mainIn = plugin.getMainBusNumInputChannels();
    // In the block, sidechain channels directly follow the main input channels.
    const int sidechainFirst = mainIn;
    const int sidechainChannels = plugin.getBusCount (true) > 1 ? plugin.getChannelCountOfBus (true, 1) : 0;
    juce::AudioBuffer<float> block (totalChannels, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const int n = juce::jmin (blockSize, audio.getNumSamples() - start);
        // The last block may be short: 1000 samples in blocks of 512 run as 512, then 488.
        // avoidReallocating keeps the buffer's memory between blocks.
        block.setSize (totalChannels, n, false, false, true);
        // Clearing first leaves unfed channels silent, rather than holding the previous block's
        // output.
        block.clear();
        for (int ch = 0; ch < juce::jmin (audio.getNumChannels(), mainIn); ++ch)
            block.copyFrom (ch, 0, audio, ch, start, n);

        if (sidechain != nullptr && sidechain->getNumChannels() > 0)
        {
            // When the sidechain is shorter than the audio, available drops to 0 or below and its
            // channels stay silent. Extra bus channels reuse the sidechain's last channel, so a
            // mono sidechain fills both channels of a stereo bus.
            const int available = juce::jmin (n, sidechain->getNumSamples() - start);
            for (int ch = 0; ch < sidechainChannels && available > 0; ++ch)
                block.copyFrom (sidechainFirst + ch, 0, *sidechain, juce::jmin (ch, sidechain->getNumChannels() - 1),
                                start, available);
        }

        plugin.processBlock (block, midi);
        // The plug-in may leave events in the buffer; they are cleared so the next block starts
        // empty.
        midi.clear();

        // Only main-bus outputs are copied back, and only as many as the audio has channels.
        for (int ch = 0; ch < juce::jmin (audio.getNumChannels(), plugin.getMainBusNumOutputChannels()); ++ch)
            audio.copyFrom (ch, start, block, ch, 0, n);
    }
}

juce::AudioBuffer<float> makeDemoSignal (double sampleRate, double seconds)
{
    // Truncated, so 0.5 s at 44100 Hz gives 22050 samples.
    const int length = (int) (sampleRate * seconds);
    juce::AudioBuffer<float> out (2, length);
    out.clear();

    // A steady 220 Hz tone under four hits a second: a decaying thump with a
    // noisy click on top. Noise comes from a fixed-seed LCG so renders repeat.
    uint32_t seed = 12345;
    // A hit every quarter second; sinceHit restarts from 0 at each one.
    const double hitInterval = sampleRate * 0.25;
    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        const double sinceHit = std::fmod ((double) i, hitInterval) / sampleRate;
        const double envelope = std::exp (-sinceHit * 18.0);
        // The thump's frequency sweeps down from 150 Hz at the hit (60 + 90) towards 60 Hz as
        // sinceHit grows.
        const double thump = std::sin (2.0 * juce::MathConstants<double>::pi * (60.0 + 90.0 * std::exp (-sinceHit * 40.0)) * sinceHit);
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits of the LCG state, scaled to the range -1..1 (1 itself excluded).
        const double noise = ((double) (seed >> 8) / (double) (1u << 24)) * 2.0 - 1.0;
        const double click = noise * std::exp (-sinceHit * 120.0);
        const double tone = 0.12 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t);
        const double sample = 0.6 * envelope * thump + 0.25 * click + tone;
        out.setSample (0, i, (float) sample);
        // The right channel is 10% quieter and gets a little extra noise, so the two channels
        // differ.
        out.setSample (1, i, (float) (sample * 0.9 + 0.02 * noise));
    }
    return out;
}
} // namespace vamor::tools
