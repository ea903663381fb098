#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "resources/PanelImages.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class VamorProcessor;

namespace corvane::ui
{
// The hardware face: the background photograph, four film-strip knobs, nine
// lamps and 25 LED meters, animated by a 16 ms timer. Each frame repaints only
// what changed on screen: LEDs whose drawn opacity moved, controls whose frame
// or lamp changed (by the user, automation, a preset or undo), the pulsing
// learn outline and the value bubble.
class VamorPanel : public juce::Component,
                   public juce::Timer
{
public:
    class Control;

    // One LED meter, named after its layout part.
    struct Led
    {
        juce::String name;
        int kind = 0;            // 0 gain reduction, 1 output level, 2 clip
        float threshold = 0.0f;  // dB: "gr" + N lights from N dB, "out" + c + "_" + N from -N dBFS
        int channel = 0;
        float brightness = 0.0f;

        juce::Rectangle<int> box;      // where its lit frame is drawn
        float paintedOpacity = 0.0f;   // brightness x dim at its last repaint
    };

    // helpText gives each control's tooltip from its parameter ID (used while constructing).
    VamorPanel (VamorProcessor& processor, std::function<juce::String (const juce::String&)> helpText);
    ~VamorPanel() override;

    std::function<void (const juce::String&)> onControlMenu;
    std::function<void()> onLogoClick;

    // The typed-value box over that parameter's knob; replaces an open one.
    void showValueEditor (const juce::String& parameterId);
    // The armed learn target (empty: none) and the (controller, parameter ID) bindings shown as badges.
    void setLearnState (juce::String learnTarget, std::vector<std::pair<int, juce::String>> mappings);

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void timerCallback() override;

    // One animation frame at `nowSeconds` on the high-resolution millisecond clock / 1000.
    void advanceFrame (double nowSeconds);

    const std::vector<std::unique_ptr<Control>>& getControls() const noexcept { return controls; }
    Control* findControl (const juce::String& parameterId, int selectorValue = -1) const;
    const std::vector<Led>& getLeds() const noexcept { return leds; }
    juce::TextEditor* getValueEditor() const noexcept { return valueEditor.get(); }
    float getDim() const noexcept { return dim; }
    int getFrameCount() const noexcept { return frameCounter; }

    // The images a full paint at that scale draws: the background, the knobs'
    // shadows and their frames at the present values, every lamp's and LED's lit frame.
    std::vector<PanelImageKey> imagesForPaint (bool hiRes) const;

    // True while the panel shows the other scale's images in place of its own,
    // which are being decoded; it repaints when they are in.
    bool isWaitingForImages() const noexcept { return awaitedImageSet.has_value(); }

    // Alpha of the learn outline at a frame: pulses between 0.10 and 0.80.
    static float learnOutlineAlpha (int frame);

    // Where a control's "CC n" badge for that controller is drawn: under the
    // label printed beneath the control, clear of it.
    juce::Rectangle<float> badgeArea (const Control& control, int controller) const;

private:
    struct Look;

    void makeControls (const std::function<juce::String (const juce::String&)>& helpText);
    void makeLeds();
    void closeValueEditor();
    void commitValueEditor (Control& control);

    // Repaints what a control shows when that changed since it was last repainted.
    void refresh (Control& control);
    void refreshLeds();
    void refreshLearnOutline();
    Look lookOf (const Control& control) const;
    juce::Rectangle<int> drawnArea (const Control& control) const;
    juce::Rectangle<int> bubbleArea (const Control& control) const;

    // Which image set to paint with when the pixels want hiRes or not.
    bool imageSetFor (bool wantHiRes);

    void drawPartFrame (juce::Graphics& g, const juce::String& partName, juce::Rectangle<int> box, int frames,
                        int frame, float opacity, bool hiRes) const;
    void drawLamp (juce::Graphics& g, const Control& control, bool hiRes) const;
    void drawKnob (juce::Graphics& g, const Control& control, bool hiRes) const;
    void drawLearnMarks (juce::Graphics& g, const Control& control) const;
    void drawBubble (juce::Graphics& g, const Control& control) const;

    VamorProcessor& processor;
    const juce::var parts;
    std::atomic<float>* bypassValue = nullptr;

    std::vector<std::unique_ptr<Control>> controls;
    std::unique_ptr<juce::TextEditor> valueEditor;
    // Closed boxes wait here for their deletion on a later turn of the message loop.
    std::vector<std::unique_ptr<juce::TextEditor>> closedEditors;

    juce::String learnTarget;
    std::vector<std::pair<int, juce::String>> ccMappings;
    int paintedLearnAlpha = -1;

    std::vector<Led> leds;
    float gainReductionDisplay = 0.0f;
    float dim = 1.0f;
    float peakDisplay[2] { -100.0f, -100.0f };
    double lastFrameTime = 0.0;
    int frameCounter = 0;

    // The set (hiRes or not) whose decoding a paint with the other set waits for.
    std::optional<bool> awaitedImageSet;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VamorPanel)
};
} // namespace corvane::ui
