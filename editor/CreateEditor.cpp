/*
 * Hands the host a new VamorEditor bound to this processor.
 */
#include "core/VamorProcessor.h"
#include "editor/VamorEditor.h"

juce::AudioProcessorEditor* VamorProcessor::createEditor()
{
    return new VamorEditor (*this);
}
