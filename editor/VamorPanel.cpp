/*
 * Builds the hardware panel from the layout resource's "parts": one Control per spec row whose
 * parameter exists, and one Led per part whose name fits the clip, gr or out pattern. A 16 ms
 * timer calls advanceFrame, which smooths the bypass dim and the meter displays. Then refreshLeds,
 * refresh and refreshLearnOutline compare what is wanted now with what was last painted, and
 * repaint only those rectangles. paint picks an image set through imageSetFor, then draws the
 * background, LEDs, lamps and knobs, learn marks and bubbles in that order, so later layers lie on
 * top. The typed-value box comes from showValueEditor and, once closed, waits in closedEditors
 * until a later message-loop turn deletes it.
 */
#include "editor/VamorPanel.h"
#include "editor/VamorPanelControl.h"
#include "core/ParameterIds.h"
#include "core/VamorProcessor.h"
#include "kit/graphics/Fonts.h"
#include "kit/graphics/Palette.h"
#include "resources/PanelImageSets.h"

#include <cmath>

namespace corvane::ui
{
namespace
{
using Kind = VamorPanel::Control::Kind;

// One row per on-screen control: the parameter it drives, how it behaves, the layout part it is
// drawn from, and for selector lamps the plain parameter value that lights it (-1 where none
// applies).
struct ControlSpec
{
    const char* parameterId;
    Kind kind;
    const char* part;
    int selectorValue;
};

// Several rows can share one parameter: mode has three selector lamps and attack two, each lit
// when the parameter's rounded plain value equals its selectorValue. makeControls skips any row
// whose parameter the processor lacks.
const ControlSpec controlSpecs[] = {
    { ids::amount, Kind::knob, "amount", -1 },
    { ids::release, Kind::knob, "release", -1 },
    { ids::mix, Kind::knob, "mix", -1 },
    { ids::output, Kind::knob, "output", -1 },
    { ids::mode, Kind::selectorLamp, "mode0", 0 },
    { ids::mode, Kind::selectorLamp, "mode1", 1 },
    { ids::mode, Kind::selectorLamp, "mode2", 2 },
    { ids::attack, Kind::selectorLamp, "fast", 0 },
    { ids::attack, Kind::selectorLamp, "slow", 1 },
    { ids::hfdet, Kind::toggleLamp, "hfdet", -1 },
    { ids::autogain, Kind::toggleLamp, "autogain", -1 },
    { ids::extsc, Kind::toggleLamp, "extsc", -1 },
    { ids::bypass, Kind::powerLamp, "power", -1 },
};

float smoothTowards (float a, float b, float dt, float tau)
{
    return a + (b - a) * (1.0f - std::exp (-dt / juce::jmax (tau, 1.0e-4f)));
}

// A falling display: jumps up to the input, falls at `rate` per second.
float fall (float display, float input, float rate, float dt)
{
    // Example at rate 40 and dt 0.016: a display of 10 with input 3 falls to 9.36, not straight to
    // 3, while an input of 12 jumps to 12 at once.
    return input >= display ? input : juce::jmax (display - rate * dt, input);
}

// Smaller steps of drawn opacity are invisible; crossing the drawing threshold never is.
bool opacityMoved (float painted, float now)
{
    // 0.002 is the cutoff below which drawPartFrame draws nothing. A change that makes a part
    // appear or vanish therefore always repaints, even when it is smaller than one 8-bit step.
    return std::abs (now - painted) >= 1.0f / 255.0f || (painted > 0.002f) != (now > 0.002f);
}

int framesOf (const juce::var& part)
{
    // A part with no "frames" entry, or with zero, counts as one frame. This keeps lookOf's frames
    // - 1 and drawPartFrame's clamp from going negative.
    return juce::jmax (1, (int) part["frames"]);
}

// The logo printed on the background, which opens the quick start.
const juce::Rectangle<float> logoArea { 30.0f, 22.0f, 200.0f, 112.0f };

// badgeArea and drawLearnMarks both build the text and font through these helpers, so the measured
// width matches what is drawn.
juce::String badgeText (int controller) { return "CC " + juce::String (controller); }
juce::Font badgeFont() { return kest::makeFont (1, 10.0f, 0.06f); }
constexpr float badgeHeight = 12.0f;
constexpr float badgePadding = 5.0f; // each side of the text
constexpr float badgeGap = 2.0f;     // between the printed label and the badge
} // namespace

// What a control should show now. It is compared against the Control's paintedFrame and
// paintedOpacity to decide whether to repaint.
struct VamorPanel::Look
{
    int frame = 0;        // knob frame; lamps: 1 lit, 0 dark
    float opacity = 0.0f; // drawn opacity of a lit lamp or a knob
};

// parts is read once from the layout. bypassValue caches the bypass parameter's raw atomic for
// advanceFrame, and it may be null.
VamorPanel::VamorPanel (VamorProcessor& p, std::function<juce::String (const juce::String&)> helpText)
    : processor (p),
      parts (layoutResource()["parts"]),
      bypassValue (p.parameters.getRawParameterValue (ids::bypass))
{
    setOpaque (true);
    // A click anywhere on the panel takes the focus, so it closes an open value box.
    setWantsKeyboardFocus (true);
    setSize (960, 300);
    makeControls (helpText);
    makeLeds();
    // The timer starts last, once controls and LEDs exist, because each tick walks both lists.
    startTimer (16);
}

VamorPanel::~VamorPanel()
{
    // The timer stops first so no tick touches members being torn down. The editors go before the
    // controls because the open box's return callback holds a pointer to a Control.
    stopTimer();
    valueEditor.reset();
    closedEditors.clear();
    controls.clear();
}

void VamorPanel::makeControls (const std::function<juce::String (const juce::String&)>& helpText)
{
    for (const auto& spec : controlSpecs)
    {
        auto* parameter = processor.parameters.getParameter (spec.parameterId);
        if (parameter == nullptr)
            continue;

        auto control = std::make_unique<Control> (*this, *parameter, spec.kind, spec.part, spec.selectorValue);
        // A null helpText gives every control an empty tooltip.
        control->setTooltip (helpText ? helpText (spec.parameterId) : juce::String());

        const auto& part = parts[juce::Identifier (spec.part)];
        // Knobs take their bounds from knobBounds and lamps from the part's "box"; the float
        // rectangle is grown to whole pixels.
        const auto bounds = spec.kind == Kind::knob ? knobBounds (parts, spec.part) : partBounds (part["box"]);
        control->setBounds (bounds.getSmallestIntegerContainer());

        // Seeding the painted state with the current look keeps the first tick from repainting
        // every control for no change.
        const auto look = lookOf (*control);
        control->paintedFrame = look.frame;
        control->paintedOpacity = look.opacity;

        addAndMakeVisible (*control);
        controls.push_back (std::move (control));
    }
}

void VamorPanel::makeLeds()
{
    // A layout whose parts is not an object yields no LEDs.
    auto* object = parts.getDynamicObject();
    if (object == nullptr)
        return;

    for (const auto& property : object->getProperties())
    {
        const auto name = property.name.toString();
        Led led;
        led.name = name;

        if (name == "clip")
        {
            led.kind = 2;
        }
        else if (name.startsWith ("gr"))
        {
            led.kind = 0;
            // Example: "gr6" gives threshold 6, so it lights from 6 dB of gain reduction.
            led.threshold = name.substring (2).getFloatValue();
        }
        else if (name.startsWith ("out") && name.containsChar ('_'))
        {
            led.kind = 1;
            // Example: "out1_12" takes channel 1 from the character after "out" and threshold 12,
            // so it lights from -12 dBFS. Names starting with "out" but holding no underscore are
            // skipped.
            led.threshold = name.fromFirstOccurrenceOf ("_", false, false).getFloatValue();
            led.channel = juce::String::charToString (name[3]).getIntValue();
        }
        else
        {
            // A part whose name fits none of these patterns is not an LED.
            continue;
        }

        led.box = partBounds (property.value["box"]).toNearestInt();
        leds.push_back (led);
    }
}

// Returns the first control in spec order for the parameter. A negative selectorValue matches any
// control, so for mode it returns the mode0 lamp.
VamorPanel::Control* VamorPanel::findControl (const juce::String& parameterId, int selectorValue) const
{
    for (const auto& c : controls)
        if (c->getParameterId() == parameterId && (selectorValue < 0 || c->getSelectorValue() == selectorValue))
            return c.get();

    return nullptr;
}

// The second member of each key is the frame. Lamps and LEDs list only frame 1, their lit frame,
// since a dark one draws nothing. Knobs list only the frame for their present value.
std::vector<PanelImageKey> VamorPanel::imagesForPaint (bool hiRes) const
{
    const auto png = [hiRes] (const juce::String& name) { return panelImageFileName (name, hiRes, "png"); };
    std::vector<PanelImageKey> keys { { panelImageFileName ("bg", hiRes, "jpg") } };

    for (const auto& c : controls)
    {
        if (c->isLamp())
        {
            keys.push_back ({ png (c->partName), 1 });
            continue;
        }

        keys.push_back ({ png (c->partName + "_shadow") });
        keys.push_back ({ png (c->partName), lookOf (*c).frame });
    }

    for (const auto& led : leds)
        keys.push_back ({ png (led.name), 1 });

    return keys;
}

//==============================================================================
void VamorPanel::timerCallback()
{
    // A scale's images decoded off the message thread replace the stand-ins.
    takeDecodedPanelImageSets();
    // Only the set this panel asked for triggers a full repaint, which lets paint switch from the
    // other scale's images to the decoded ones.
    if (awaitedImageSet.has_value() && isPanelImageSetReady (*awaitedImageSet))
    {
        awaitedImageSet.reset();
        repaint();
    }

    // The counter is converted to seconds. advanceFrame multiplies back by 1000 to compare against
    // the clip deadline in milliseconds.
    advanceFrame (juce::Time::getMillisecondCounterHiRes() * 0.001);
}

void VamorPanel::advanceFrame (double now)
{
    // The first frame assumes 1/60 s. Later gaps are clamped to 0..0.1 s, so a stalled timer or a
    // clock stepping backwards neither jumps the smoothing nor runs it in reverse.
    const auto dt = (float) (lastFrameTime == 0.0 ? 1.0 / 60.0 : juce::jlimit (0.0, 0.1, now - lastFrameTime));
    lastFrameTime = now;

    // A missing bypass parameter reads as not bypassed.
    const auto bypassed = bypassValue != nullptr && bypassValue->load() >= 0.5f;
    // dim eases toward 0.15 while bypassed. It scales LED opacity and that of every lit lamp
    // except the power lamp.
    dim = smoothTowards (dim, bypassed ? 0.15f : 1.0f, dt, 0.06f);

    const auto& meters = processor.meters;
    // While bypassed the display is driven to 0 so the gain-reduction LEDs fall dark. Negative
    // meter readings are floored at 0.
    const auto reduction = bypassed ? 0.0f : juce::jmax (meters.gainReductionDb.load (std::memory_order_relaxed), 0.0f);
    gainReductionDisplay = fall (gainReductionDisplay, reduction, 40.0f, dt);

    for (int ch = 0; ch < 2; ++ch)
        peakDisplay[ch] = fall (peakDisplay[ch], meters.channelPeakDb[ch].load (std::memory_order_relaxed), 30.0f, dt);

    // clipUntilMs is a deadline; the clip LED stays lit until now passes it.
    const auto clipLit = meters.clipUntilMs.load (std::memory_order_relaxed) > now * 1000.0;

    for (auto& led : leds)
    {
        // Kind 2 (clip) keeps clipLit, and the other kinds override it.
        bool lit = clipLit;
        if (led.kind == 0)
            lit = gainReductionDisplay >= led.threshold - 0.05f;
        else if (led.kind == 1)
            lit = peakDisplay[juce::jlimit (0, 1, led.channel)] >= -led.threshold;

        // Lighting uses a 10 ms constant and darkening 80 ms, so LEDs flash on quickly and fade
        // out slowly.
        led.brightness = smoothTowards (led.brightness, lit ? 1.0f : 0.0f, dt, lit ? 0.01f : 0.08f);
    }

    // frameCounter drives the learn outline's pulse.
    ++frameCounter;

    // Repaint checks run after all state is updated, so each compares against the newest look.
    refreshLeds();
    for (auto& c : controls)
        refresh (*c);
    refreshLearnOutline();
}

//==============================================================================
VamorPanel::Look VamorPanel::lookOf (const Control& c) const
{
    const auto value = c.parameter.getValue();

    // The knob frame spreads the normalised value across the film strip. Example: with 64 frames,
    // 0.25 gives round(15.75) = 16.
    if (c.kind == Kind::knob)
        return { juce::roundToInt (value * (float) (framesOf (parts[juce::Identifier (c.partName)]) - 1)), 1.0f };

    bool lit = false;
    // Selector lamps convert the clamped normalised value to the plain range and round it. They
    // light when it equals their selectorValue; e.g. mode at plain 1 lights only mode1.
    if (c.kind == Kind::toggleLamp)
        lit = value >= 0.5f;
    else if (c.kind == Kind::powerLamp)
        lit = value < 0.5f; // lit while the plug-in is not bypassed
    else
        lit = juce::roundToInt (c.parameter.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, value))) == c.selectorValue;

    if (! lit)
        return { 0, 0.0f };

    // The power lamp ignores dim, so it is at full opacity whenever lit, while other lit lamps
    // fade with dim.
    return { 1, c.kind == Kind::powerLamp ? 1.0f : dim };
}

// A knob's pixels reach past its control bounds into the shadow box, so its repaint covers the
// union of the part's box and shadowBox.
juce::Rectangle<int> VamorPanel::drawnArea (const Control& c) const
{
    if (c.kind != Kind::knob)
        return c.getBounds();

    const auto& part = parts[juce::Identifier (c.partName)];
    return partBounds (part["box"]).getSmallestIntegerContainer()
        .getUnion (partBounds (part["shadowBox"]).getSmallestIntegerContainer());
}

// Must stay in step with drawBubble's geometry: 16 px of padding, 20 px high, 26 px above the
// control, centred on it.
juce::Rectangle<int> VamorPanel::bubbleArea (const Control& c) const
{
    const auto text = c.parameter.getCurrentValueAsText();
    const auto w = kest::makeFont (1, 13.0f, 0.04f).getStringWidthFloat (text) + 16.0f;
    const auto b = c.getBounds().toFloat();
    return juce::Rectangle<float> (b.getCentreX() - w * 0.5f, b.getY() - 26.0f, w, 20.0f).getSmallestIntegerContainer();
}

void VamorPanel::refresh (Control& c)
{
    const auto look = lookOf (c);
    // Opacity is compared as well as frame, so a lamp dimming with bypass repaints, not only one
    // whose lit state flips.
    if (look.frame != c.paintedFrame || opacityMoved (c.paintedOpacity, look.opacity))
    {
        c.paintedFrame = look.frame;
        c.paintedOpacity = look.opacity;
        repaint (drawnArea (c));
    }

    // The bubble follows the value text: repaint where it was and where it is.
    const auto bubble = c.showBubble ? bubbleArea (c) : juce::Rectangle<int>();
    const auto text = c.showBubble ? c.parameter.getCurrentValueAsText() : juce::String();
    // Comparing the text catches a value change that leaves the bubble's width unchanged. A hidden
    // bubble is an empty rectangle, so hiding repaints the old area only.
    if (bubble != c.paintedBubble || text != c.paintedBubbleText)
    {
        repaint (c.paintedBubble);
        repaint (bubble);
        c.paintedBubble = bubble;
        c.paintedBubbleText = text;
    }
}

void VamorPanel::refreshLeds()
{
    for (auto& led : leds)
    {
        // dim is folded in here, so fading with bypass repaints LEDs even while their brightness
        // holds.
        const auto opacity = led.brightness * dim;
        if (opacityMoved (led.paintedOpacity, opacity))
        {
            led.paintedOpacity = opacity;
            repaint (led.box);
        }
    }
}

float VamorPanel::learnOutlineAlpha (int frame)
{
    // Period is 2π/0.15, about 42 frames, roughly 0.67 s at the 16 ms timer.
    return juce::jlimit (0.0f, 1.0f, 0.45f + 0.35f * std::sin (0.15f * (float) frame));
}

void VamorPanel::refreshLearnOutline()
{
    if (learnTarget.isEmpty())
        return;

    // Compared at 8-bit precision, the same rounding drawLearnMarks uses, so a frame that changes
    // nothing visible does not repaint.
    const auto alpha = juce::roundToInt (learnOutlineAlpha (frameCounter) * 255.0f);
    if (alpha == paintedLearnAlpha)
        return;

    paintedLearnAlpha = alpha;
    // Every control of the target repaints, which covers each lamp of a selector parameter.
    for (const auto& c : controls)
        if (c->getParameterId() == learnTarget)
            repaint (c->getBounds().expanded (6)); // the ring lies 4 out, with its stroke and edge
}

void VamorPanel::setLearnState (juce::String target, std::vector<std::pair<int, juce::String>> mappings)
{
    learnTarget = std::move (target);
    ccMappings = std::move (mappings);
    // -1 forces the next refreshLearnOutline to repaint, since no rounded alpha is negative. A
    // full repaint follows because badges may change on any control.
    paintedLearnAlpha = -1;
    repaint();
}

//==============================================================================
bool VamorPanel::imageSetFor (bool wantHiRes)
{
    // Returns the set paint should use: the wanted one when ready; else the other set while the
    // wanted one decodes in the background; else the wanted set decoded right here.
    if (isPanelImageSetReady (wantHiRes))
    {
        awaitedImageSet.reset();
        return wantHiRes;
    }

    if (isPanelImageSetReady (! wantHiRes))
    {
        // A new scale (the host or the user resized the window): decoding its
        // images here would hold the message thread, so they come from other
        // threads while the set at hand, scaled, stands in. Asked for once:
        // every paint until it arrives would list the set again for nothing.
        if (awaitedImageSet != wantHiRes)
        {
            decodePanelImageSetInBackground (imagesForPaint (wantHiRes), wantHiRes);
            awaitedImageSet = wantHiRes;
        }
        return ! wantHiRes;
    }

    // A panel painted before anything was decoded (its editor decodes the set before its first paint).
    decodePanelImageSet (imagesForPaint (wantHiRes), wantHiRes);
    return wantHiRes;
}

void VamorPanel::drawPartFrame (juce::Graphics& g, const juce::String& partName, juce::Rectangle<int> box, int frames,
                                int frame, float opacity, bool hiRes) const
{
    // The same 0.002 threshold that opacityMoved tests for.
    if (opacity <= 0.002f)
        return;

    // Cut to the part's own box first: what is left of the repainted region
    // there is a rectangle or two, which the renderer meets far more cheaply
    // than the whole region; and when nothing is left, nothing is drawn.
    juce::Graphics::ScopedSaveState state (g);
    if (! g.reduceClipRegion (box))
        return;

    // The frame is clamped to the strip, so an out-of-range frame draws the nearest end.
    const auto image = panelImage ({ panelImageFileName (partName, hiRes, "png"), juce::jlimit (0, frames - 1, frame) });
    // A missing image leaves the part undrawn.
    if (! image.isValid())
        return;

    g.setOpacity (juce::jlimit (0.0f, 1.0f, opacity));
    g.drawImage (image, box.getX(), box.getY(), box.getWidth(), box.getHeight(), 0, 0, image.getWidth(), image.getHeight());
}

void VamorPanel::drawLamp (juce::Graphics& g, const Control& c, bool hiRes) const
{
    const auto look = lookOf (c);
    if (look.frame == 0)
        return;

    const auto& part = parts[juce::Identifier (c.partName)];
    // Lamps always draw frame 1 of their strip, the lit image, at the look's opacity.
    drawPartFrame (g, c.partName, partBounds (part["box"]).toNearestInt(), framesOf (part), 1, look.opacity, hiRes);
}

void VamorPanel::drawKnob (juce::Graphics& g, const Control& c, bool hiRes) const
{
    const auto& part = parts[juce::Identifier (c.partName)];
    const auto shadowBox = partBounds (part["shadowBox"]);

    {
        juce::Graphics::ScopedSaveState state (g);
        // When the shadow box lies outside the repaint region, the image is not even looked up.
        // The shadow is drawn before the knob frame so the knob lies over it.
        const auto shadow = g.reduceClipRegion (shadowBox.getSmallestIntegerContainer())
                                ? panelImage ({ panelImageFileName (c.partName + "_shadow", hiRes, "png") })
                                : juce::Image();
        if (shadow.isValid())
            g.drawImage (shadow, shadowBox, juce::RectanglePlacement::stretchToFit);
    }

    // Knobs draw at full opacity whatever dim is.
    drawPartFrame (g, c.partName, partBounds (part["box"]).toNearestInt(), framesOf (part), lookOf (c).frame, 1.0f, hiRes);
}

void VamorPanel::drawLearnMarks (juce::Graphics& g, const Control& c) const
{
    const auto b = c.getBounds().toFloat();

    if (c.getParameterId() == learnTarget)
    {
        g.setColour (kest::palette::gold.withAlpha ((juce::uint8) juce::roundToInt (learnOutlineAlpha (frameCounter) * 255.0f)));
        // The ring lies 4 px outside the control with a 2 px stroke, inside the 6 px margin
        // refreshLearnOutline repaints.
        g.drawEllipse (b.getX() - 4.0f, b.getY() - 4.0f, juce::jmax (b.getWidth() + 8.0f, 0.0f),
                       juce::jmax (b.getHeight() + 8.0f, 0.0f), 2.0f);
    }

    // A parameter spread over several lamps would repeat its badge under each.
    if (c.kind == Kind::selectorLamp)
        return;

    // Each mapping for this parameter draws its own badge, placed by badgeArea from the
    // controller's text width.
    for (const auto& [controller, parameterId] : ccMappings)
    {
        if (parameterId != c.getParameterId())
            continue;

        const auto area = badgeArea (c, controller);
        // Alpha 0xe0 leaves the plate slightly see-through.
        g.setColour (kest::palette::slate950.withAlpha ((juce::uint8) 0xe0));
        g.fillRoundedRectangle (area, 2.0f);

        g.setColour (kest::palette::gold);
        g.setFont (badgeFont());
        g.drawText (badgeText (controller), area, juce::Justification::centred, true);
    }
}

juce::Rectangle<float> VamorPanel::badgeArea (const Control& c, int controller) const
{
    // A dark plate as wide as its text: it stands on the bare plate below the
    // printed label, where it neither hides the label nor runs into it.
    const auto width = badgeFont().getStringWidthFloat (badgeText (controller)) + 2.0f * badgePadding;
    // Example: "CC 7" measuring 20 px gives a 30 px plate, 12 px high, starting 2 px under the
    // label's bottom.
    const auto label = partBounds (parts[juce::Identifier (c.partName)]["label"]);
    if (! label.isEmpty())
        return { label.getCentreX() - width * 0.5f, label.getBottom() + badgeGap, width, badgeHeight };

    // No label in the layout: just under the control.
    const auto b = c.getBounds().toFloat();
    // With no label the badge overlaps the control's bottom edge by 2 px.
    return { b.getCentreX() - width * 0.5f, b.getBottom() - 2.0f, width, badgeHeight };
}

void VamorPanel::drawBubble (juce::Graphics& g, const Control& c) const
{
    const auto text = c.parameter.getCurrentValueAsText();
    const auto font = kest::makeFont (1, 13.0f, 0.04f);
    const auto w = font.getStringWidthFloat (text) + 16.0f;
    const auto b = c.getBounds().toFloat();
    // Same geometry as bubbleArea, which decides where refresh repaints; the two must match.
    const juce::Rectangle<float> bubble (b.getCentreX() - w * 0.5f, b.getY() - 26.0f, w, 20.0f);

    g.setColour (kest::palette::slate950.withAlpha ((juce::uint8) 235));
    g.fillRoundedRectangle (bubble, 4.0f);
    g.setColour (kest::palette::slate50);
    g.setFont (font);
    g.drawText (text, bubble, juce::Justification::centred, true);
}

void VamorPanel::paint (juce::Graphics& g)
{
    // A physical pixel scale above 1.01 asks for the hi-res images; a scale of 1 uses the normal
    // set.
    const auto wantHiRes = g.getInternalContext().getPhysicalPixelScaleFactor() > 1.01f;
    const auto hiRes = imageSetFor (wantHiRes);
    // Stand-ins show for a frame or two: drawn quickly rather than finely.
    g.setImageResamplingQuality (hiRes == wantHiRes ? juce::Graphics::highResamplingQuality
                                                    : juce::Graphics::lowResamplingQuality);

    const auto background = panelImage ({ panelImageFileName ("bg", hiRes, "jpg") });
    if (background.isValid())
        g.drawImage (background, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    else
        g.fillAll (kest::palette::slate950); // opaque: never leave stale pixels

    // LEDs are drawn first, under the controls; the draw order sets the layering.
    for (const auto& led : leds)
        drawPartFrame (g, led.name, led.box, framesOf (parts[juce::Identifier (led.name)]), 1, led.brightness * dim, hiRes);

    for (const auto& c : controls)
    {
        if (c->isLamp())
            drawLamp (g, *c, hiRes);
        else
            drawKnob (g, *c, hiRes);
    }

    // Learn marks and bubbles get their own passes so they lie above every control, including
    // neighbours they overlap.
    for (const auto& c : controls)
        drawLearnMarks (g, *c);

    for (const auto& c : controls)
        if (c->showBubble)
            drawBubble (g, *c);
}

void VamorPanel::mouseUp (const juce::MouseEvent& e)
{
    // Right clicks and drags do nothing here. A plain left click inside logoArea calls onLogoClick
    // when one is set.
    if (e.mods.isRightButtonDown() || e.mouseWasDraggedSinceMouseDown())
        return;

    if (logoArea.contains (e.position) && onLogoClick)
        onLogoClick();
}

//==============================================================================
void VamorPanel::showValueEditor (const juce::String& parameterId)
{
    // Uses the first control for that parameter; nothing opens when there is none.
    auto* control = findControl (parameterId);
    if (control == nullptr || processor.parameters.getParameter (parameterId) == nullptr)
        return;

    if (valueEditor != nullptr)
    {
        // Its callbacks must not fire while it goes.
        valueEditor->onReturnKey = nullptr;
        valueEditor->onEscapeKey = nullptr;
        valueEditor->onFocusLost = nullptr;
        valueEditor.reset();
    }

    valueEditor = std::make_unique<juce::TextEditor>();
    auto& box = *valueEditor;
    box.setFont (kest::makeFont (1, 14.0f, 0.04f));
    box.setJustification (juce::Justification::centred);
    box.setText (control->getParameter().getCurrentValueAsText(), false);
    box.setSelectAllWhenFocused (true);
    box.selectAll();

    const auto b = control->getBounds();
    // An 80 by 22 box centred on the control.
    box.setBounds (b.getX() + b.getWidth() / 2 - 40, b.getY() + b.getHeight() / 2 - 11, 80, 22);

    // The callback captures the control pointer. The destructor resets the editor before clearing
    // controls, so the pointer never outlives the editor.
    box.onReturnKey = [this, control] { commitValueEditor (*control); };
    box.onEscapeKey = [this] { closeValueEditor(); };
    // Losing focus cancels like Escape, so clicking elsewhere discards the typed text.
    box.onFocusLost = [this] { closeValueEditor(); };

    addAndMakeVisible (box);
    box.grabKeyboardFocus();
}

void VamorPanel::commitValueEditor (Control& control)
{
    if (valueEditor == nullptr)
        return;

    const auto text = valueEditor->getText();
    auto& parameter = control.getParameter();

    // Blank text just closes the box without touching the parameter.
    if (text.trim().isNotEmpty())
    {
        // The number readers take "nan" and "inf"; such a value must never reach the parameter.
        const auto value = parameter.getValueForText (text);

        if (std::isfinite (value))
        {
            // The write sits inside one begin/end gesture so the host records a single edit, and
            // the value is clamped to 0..1.
            control.beginGesture();
            parameter.setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, value));
            control.endGesture();
            // refresh repaints the control at once instead of waiting for the next tick.
            refresh (control);
        }
    }

    closeValueEditor();
}

void VamorPanel::closeValueEditor()
{
    if (valueEditor == nullptr)
        return;

    // The box may be inside its own callback now, so it goes on a later turn.
    valueEditor->onReturnKey = nullptr;
    valueEditor->onEscapeKey = nullptr;
    valueEditor->onFocusLost = nullptr;
    // Hidden at once, so the box disappears before its deletion.
    valueEditor->setVisible (false);
    closedEditors.push_back (std::move (valueEditor));

    // The SafePointer turns the queued clear into nothing if the panel is gone; the destructor
    // clears closedEditors itself.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<VamorPanel> (this)]
    {
        if (safe != nullptr)
            safe->closedEditors.clear();
    });
}
} // namespace corvane::ui
