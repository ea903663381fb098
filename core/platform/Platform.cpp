#include "core/platform/Platform.h"

namespace corvane
{
Platform::Platform (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& parameters,
                    juce::UndoManager& undoManager)
    : learnMap (processor),
      display (processor),
      actions (processor, [this] { tick(); }),
      session (processor, parameters, undoManager, actions, changeBroadcaster, display),
      codec (processor, parameters, session, learnMap, storedUiScale, display)
{
}

// No tick may reach a part while it goes. The parts then go in reverse order: the
// codec, the session (which stops listening to the processor and clears the history),
// the queue (which drops what waits, unrun).
Platform::~Platform()
{
    actions.stop();
}

void Platform::tick()
{
    learnMap.applyPendingValues();
    session.cutLongUndoStep();
    display.flush();
}

void Platform::onAudioBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed) noexcept
{
    learnMap.captureMidi (midi);
    actions.onAudioBlock (buffer.getNumSamples(), bypassed);
}

void Platform::setUiScale (float scale)
{
    storedUiScale.exchange (scale > 0.0f ? juce::jlimit (0.75f, 2.0f, scale) : 0.0f);
}
} // namespace corvane
