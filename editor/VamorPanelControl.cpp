#include "editor/VamorPanelControl.h"
#include "core/VamorProcessor.h"

#include <cmath>

namespace corvane::ui
{
VamorPanel::Control::Control (VamorPanel& owner, juce::RangedAudioParameter& p, Kind k, juce::String part, int selector)
    : panel (owner), parameter (p), kind (k), partName (std::move (part)), selectorValue (selector)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

VamorPanel::Control::~Control()
{
    // Closed mid-press (the host shut the window): the host must not keep an open edit.
    if (dragging)
        endGesture();
}

void VamorPanel::Control::beginGesture()
{
    panel.processor.platform->beginUndoStep();
    parameter.beginChangeGesture();
}

void VamorPanel::Control::endGesture()
{
    parameter.endChangeGesture();
    panel.processor.platform->beginUndoStep();
}

void VamorPanel::Control::setInGesture (float normalisedValue)
{
    // A double-click arrives while its second press holds a gesture open:
    // the value goes into that one rather than a nested gesture.
    if (dragging)
    {
        setValue (normalisedValue);
        return;
    }

    beginGesture();
    setValue (normalisedValue);
    endGesture();
}

void VamorPanel::Control::setValue (float normalisedValue)
{
    if (std::abs (normalisedValue - parameter.getValue()) > 1.0e-7f)
        parameter.setValueNotifyingHost (normalisedValue);

    panel.refresh (*this);
}

void VamorPanel::Control::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        if (panel.onControlMenu)
            panel.onControlMenu (getParameterId());
        return;
    }

    if (kind == knob && e.mods.isCtrlDown())
    {
        panel.showValueEditor (getParameterId());
        return;
    }

    if (kind == knob && e.mods.isAltDown())
    {
        setInGesture (parameter.getDefaultValue());
        return;
    }

    if (dragging) // a second press before the first one's release reached us
        return;

    beginGesture();
    dragging = true;
    dragStartValue = parameter.getValue();

    switch (kind)
    {
        case toggleLamp:
        case powerLamp:
            setValue (parameter.getValue() >= 0.5f ? 0.0f : 1.0f);
            break;
        case selectorLamp:
            setValue (parameter.convertTo0to1 ((float) selectorValue));
            break;
        case knob:
            break;
    }
}

void VamorPanel::Control::mouseDrag (const juce::MouseEvent& e)
{
    if (kind != knob || ! dragging)
        return;

    // Local coordinates are unscaled: 200 logical pixels span the range at any window size.
    showBubble = true;
    const auto pixels = (float) juce::roundToInt (e.position.y - e.mouseDownPosition.y);
    const auto span = e.mods.isShiftDown() ? 1000.0f : 200.0f;
    setValue (juce::jlimit (0.0f, 1.0f, dragStartValue - pixels / span));
}

void VamorPanel::Control::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;

    endGesture();
    dragging = false;
    showBubble = false;
    panel.refresh (*this);
}

void VamorPanel::Control::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (kind != knob || e.mods.isRightButtonDown())
        return;

    setInGesture (parameter.getDefaultValue());
}

void VamorPanel::Control::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (kind != knob)
    {
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }

    auto delta = wheel.deltaY != 0.0f ? wheel.deltaY : wheel.deltaX;
    if (wheel.isReversed)
        delta = -delta;
    if (delta == 0.0f)
        return;

    const auto step = e.mods.isShiftDown() ? 0.004f : 0.02f;
    setInGesture (juce::jlimit (0.0f, 1.0f, parameter.getValue() + (delta > 0.0f ? step : -step)));
}

bool VamorPanel::Control::hitTest (int x, int y)
{
    // Only the disc takes the mouse, not the corners of the square.
    const auto r = (float) getWidth() * 0.5f;
    return juce::Point<float> ((float) x, (float) y).getDistanceFrom ({ r, (float) getHeight() * 0.5f }) <= r;
}
} // namespace corvane::ui
