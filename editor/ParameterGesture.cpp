#include "editor/ParameterGesture.h"

#include "core/VamorProcessor.h"

namespace corvane::ui
{
std::function<void()> setInGesture (VamorProcessor& processor, juce::RangedAudioParameter& parameter, float normalised)
{
    return [instance = juce::WeakReference<VamorProcessor> (&processor), target = &parameter, normalised]
    {
        auto* p = instance.get();
        if (p == nullptr)
            return;

        p->platform->beginUndoStep();
        target->beginChangeGesture();
        target->setValueNotifyingHost (normalised);
        target->endChangeGesture();
        p->platform->beginUndoStep();
    };
}
} // namespace corvane::ui
