/*
 * Makes deferred menu actions that set a parameter through the processor's one-undo-step setter.
 * The processor is held only by a weak reference, so no action outlives it.
 */
#include "editor/ParameterGesture.h"

#include "core/VamorProcessor.h"

namespace corvane::ui
{
std::function<void()> setInGesture (VamorProcessor& processor, juce::RangedAudioParameter& parameter, float normalised)
{
    return [instance = juce::WeakReference<VamorProcessor> (&processor), target = &parameter, normalised]
    {
        // get() returns null once the processor has been destroyed, so the action then does
        // nothing.
        if (auto* p = instance.get())
            p->setInOneUndoStep (*target, normalised);
    };
}
} // namespace corvane::ui
