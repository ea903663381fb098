#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kest
{
// A key drawn with drawGlassButton. Owners set the two flags after construction
// and repaint.
class GlassButton : public juce::Button
{
public:
    explicit GlassButton (const juce::String& buttonText);
    ~GlassButton() override;

    bool primary = false;  // filled with the accent colour
    bool selected = false; // the stronger look of a key that is on (not for primary keys)

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlassButton)
};
} // namespace kest
