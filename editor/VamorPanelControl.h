#pragma once

#include "editor/VamorPanel.h"

namespace corvane::ui
{
// A knob or lamp bound to one parameter. Every change it makes is a host change
// gesture, cut into its own undo step; a press keeps its gesture open until release.
class VamorPanel::Control : public juce::Component,
                            public juce::SettableTooltipClient
{
public:
    enum Kind
    {
        knob = 0,
        toggleLamp = 1,
        selectorLamp = 2,
        powerLamp = 3
    };

    Control (VamorPanel& panel, juce::RangedAudioParameter& parameter, Kind kind, juce::String partName, int selectorValue);
    ~Control() override;

    // Sets the parameter when the value really moves; redraws what changed either way.
    void setValue (float normalisedValue);

    juce::RangedAudioParameter& getParameter() const noexcept { return parameter; }
    const juce::String& getParameterId() const noexcept { return parameter.paramID; }
    Kind getKind() const noexcept { return kind; }
    const juce::String& getPartName() const noexcept { return partName; }
    int getSelectorValue() const noexcept { return selectorValue; }
    bool isDragging() const noexcept { return dragging; }
    bool isShowingBubble() const noexcept { return showBubble; }
    bool isLamp() const noexcept { return kind != knob; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool hitTest (int x, int y) override;

private:
    friend class VamorPanel;

    void beginGesture();
    void endGesture();
    // Sets a value inside a gesture: the open press's, else one of its own.
    void setInGesture (float normalisedValue);

    VamorPanel& panel;
    juce::RangedAudioParameter& parameter;
    const Kind kind;
    const juce::String partName;
    const int selectorValue;
    bool dragging = false;
    bool showBubble = false;
    float dragStartValue = 0.0f;

    // What the panel last repainted for this control.
    int paintedFrame = -1;
    float paintedOpacity = 0.0f;
    juce::Rectangle<int> paintedBubble;
    juce::String paintedBubbleText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Control)
};
} // namespace corvane::ui
