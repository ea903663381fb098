#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <utility>
#include <vector>

// Binds MIDI controllers 0..119 to the plug-in's parameters. The audio thread
// captures controller messages into lock-free slots; the message thread applies
// them as user gestures. Listeners hear about new or removed bindings.
class MidiLearnMap : public juce::ChangeBroadcaster
{
public:
    static constexpr int numControllers = 128;
    static constexpr int firstModeMessage = 120; // 120..127 are channel mode messages, never bound

    explicit MidiLearnMap (juce::AudioProcessor& processor);

    int parameterIndexForId (const juce::String& id) const;
    juce::String parameterIdAt (int index) const;

    void armLearn (const juce::String& id);
    void cancelLearn();
    void clearAll();
    void forgetParameter (const juce::String& id);
    int ccForParameter (const juce::String& id) const;
    // The parameter index armed for learning, or -1.
    int learnTargetIndex() const noexcept { return learnTarget.load(); }
    // The ID of the parameter armed for learning, or empty.
    juce::String learnTargetId() const { return parameterIdAt (learnTargetIndex()); }

    // (controller, parameter ID) for every binding, in ascending controller order.
    std::vector<std::pair<int, juce::String>> mappings() const;

    // Audio thread: no locks, no allocation.
    void captureMidi (const juce::MidiBuffer& midi) noexcept;

    // Message thread: sets each parameter a controller moved since the last call,
    // each inside its own change gesture. Returns the number of parameters changed.
    int applyPendingValues();

    // The "MIDI" element of the plug-in state.
    juce::ValueTree saveToState() const;
    void restoreFromState (const juce::ValueTree& tree);

private:
    void unbindParameter (int parameterIndex) noexcept;

    juce::AudioProcessor& processor;
    std::atomic<int32_t> slots[numControllers];
    std::atomic<float> pendingValues[numControllers];
    std::atomic<bool> pendingFlags[numControllers];
    std::atomic<int32_t> learnTarget { -1 };
    std::atomic<bool> mappingsChanged { false };

    JUCE_DECLARE_NON_COPYABLE (MidiLearnMap)
};
