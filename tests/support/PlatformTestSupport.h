#pragma once

// Processor and Platform helpers shared by the platform, preset, state and
// host tests. Processors start timers: a program using these has JUCE set up.
#include "core/VamorProcessor.h"
#include "tests/support/JuceTestEnvironment.h"
#include "tests/support/MessageLoop.h"

#include <functional>
#include <map>

namespace platformtest
{
// The one message-loop pump of the test support (tests/support/MessageLoop.h).
using vamor::test::pumpMessages;

// A processor prepared as a host does it (rate, block size, prepareToPlay).
struct PreparedProcessor
{
    explicit PreparedProcessor (double sampleRate = 48000.0, int blockSize = 512);

    corvane::Platform& platform() { return *processor.platform; }
    juce::RangedAudioParameter& param (const char* id) { return *processor.parameters.getParameter (id); }

    // One normal block of a steady level on both channels; returns the output.
    juce::AudioBuffer<float> block (int numSamples, float level = 0.5f);
    juce::AudioBuffer<float> block (int numSamples, juce::MidiBuffer& midi, float level = 0.5f);
    juce::AudioBuffer<float> bypassedBlock (int numSamples, float level = 0.5f);

    VamorProcessor processor;
};

juce::MidiBuffer controller (int cc, int value, int channel = 1);

// The Platform takes a quick way when a thread is held up past one of its
// time-outs (audio without a block for 100 ms counts as stopped, a fade not
// acknowledged in time runs anyway), as it should; on a busy machine a test
// thread may be held up that long. Makes tries until one counts, for up to
// `deadlineMs`: `attempt` returns false for a try that such a pause made say
// nothing. False when none counted.
bool untilATryCounts (const std::function<bool()>& attempt, int deadlineMs = vamor::test::conditionDeadlineMs);

// Every ranged parameter's normalised value, by ID.
inline std::map<juce::String, float> normalisedValues (juce::AudioProcessor& processor)
{
    std::map<juce::String, float> values;
    for (auto* parameter : processor.getParameters())
        if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[p->paramID] = p->getValue();
    return values;
}

// A user's change of one parameter to a plain value, as the editor's controls make it:
// one gesture, one undo step.
inline void setPlain (PreparedProcessor& p, const char* id, float plain)
{
    auto& param = p.param (id);
    p.platform().beginUndoStep();
    param.beginChangeGesture();
    param.setValueNotifyingHost (param.convertTo0to1 (plain));
    param.endChangeGesture();
    p.platform().beginUndoStep();
}

inline float plainOf (PreparedProcessor& p, const char* id)
{
    auto& param = p.param (id);
    return param.convertFrom0to1 (param.getValue());
}

// "name/bank/slot", for comparing identities in one line.
inline juce::String describe (const corvane::Platform::Identity& id)
{
    return id.presetName + "/" + corvane::presetBankText (id.bank) + "/" + juce::String (id.activeSlot);
}
} // namespace platformtest
