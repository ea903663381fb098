#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kest::parts
{
// The small flat key of the top bar: a symbol or a short text, an outline on
// hover, and with toggle style a filled face while toggled on.
class ToolKey : public juce::Button
{
public:
    ToolKey (const juce::String& name, bool toggleStyle);

    // Symbol drawn instead of the text; always a string literal, never freed.
    const char* glyph = nullptr;
    float glyphSize = 15.0f;
    bool toggleStyle = false;

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolKey)
};
} // namespace kest::parts
