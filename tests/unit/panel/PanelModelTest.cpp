/*
 * Tests the panel's model and drawing with a fixture that stops the panel's timer and steps
 * animation through advanceFrame on its own clock in seconds. Tests set meter values on the
 * processor, advance frames, and read LED brightness, the bypass dim factor and control bounds
 * back from the panel. Other tests cover the learn outline's pulse, the fill used when the
 * background photograph fails to decode, and where value badges sit on the plate.
 */
#include "editor/VamorPanel.h"
#include "editor/VamorPanelControl.h"
#include "core/ParameterIds.h"
#include "core/VamorProcessor.h"
#include "kit/graphics/Palette.h"
#include "resources/PanelImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
using corvane::ui::VamorPanel;

// The panel with its timer stopped, so each test steps the animation itself.
class Panel : public ::testing::Test
{
protected:
    VamorProcessor processor;
    // The help callback returns "help for" plus the id, which the tooltip check compares against.
    VamorPanel panel { processor, [] (const juce::String& id) { return "help for " + id; } };
    // The clock starts well above zero so deadlines before and after it can be set.
    double now = 1000.0;

    // With the timer stopped only frames() and direct advanceFrame calls move the animation.
    void SetUp() override { panel.stopTimer(); }

    // Each step adds dt to the clock before the panel reads it, so frames (60) with the default
    // step is one second.
    void frames (int n, double dt = 1.0 / 60.0)
    {
        for (int i = 0; i < n; ++i)
        {
            now += dt;
            panel.advanceFrame (now);
        }
    }

    // Linear search by name; a missing LED reports a failure and returns -1, which also reads as
    // unlit.
    float brightness (const char* name) const
    {
        for (const auto& led : panel.getLeds())
            if (led.name == name)
                return led.brightness;
        ADD_FAILURE() << "no LED " << name;
        return -1.0f;
    }

    bool lit (const char* name) const { return brightness (name) > 0.5f; }

    // Converts a plain value to the 0 to 1 range before handing it to the host-facing setter.
    void setPlain (const char* id, float plain)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }
};
} // namespace

TEST_F (Panel, MakesThirteenControlsOnTheirPartsWithTheirHelpTexts)
{
    struct Expected
    {
        const char* id;
        int selector;
        juce::Rectangle<int> bounds;
    };
    // Listed in the panel's control order; selector -1 marks a control that is no selector lamp,
    // while "mode" has three lamps and "attack" two.
    const Expected expected[] = {
        { "amount", -1, { 294, 114, 116, 116 } }, { "release", -1, { 485, 105, 46, 46 } },
        { "mix", -1, { 485, 201, 46, 46 } },      { "output", -1, { 603, 105, 46, 46 } },
        { "mode", 0, { 41, 177, 34, 34 } },       { "mode", 1, { 101, 177, 34, 34 } },
        { "mode", 2, { 161, 177, 34, 34 } },      { "attack", 0, { 588, 196, 32, 32 } },
        { "attack", 1, { 632, 196, 32, 32 } },    { "hfdet", -1, { 610, 236, 32, 32 } },
        { "autogain", -1, { 846, 54, 36, 36 } },  { "extsc", -1, { 846, 114, 36, 36 } },
        { "bypass", -1, { 843, 191, 42, 42 } },
    };

    const auto& controls = panel.getControls();
    ASSERT_EQ (controls.size(), std::size (expected));

    for (size_t i = 0; i < controls.size(); ++i)
    {
        auto& c = *controls[i];
        EXPECT_EQ (c.getParameterId(), expected[i].id) << i;
        EXPECT_EQ (c.getSelectorValue(), expected[i].selector) << i;
        EXPECT_EQ (c.getBounds(), expected[i].bounds) << expected[i].id;
        EXPECT_EQ (c.getTooltip(), juce::String ("help for ") + expected[i].id);
        EXPECT_TRUE (c.isVisible());
    }

    EXPECT_TRUE (panel.isOpaque());
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 960, 300));
}

TEST_F (Panel, ReadsItsLedsFromThePartNames)
{
    const auto& leds = panel.getLeds();
    // 8 gain-reduction LEDs, the clip LED at index 8, and 8 output LEDs for each of two channels:
    // 8 + 1 + 16 = 25.
    ASSERT_EQ (leds.size(), 25u);

    std::map<juce::String, std::tuple<int, float, int>> byName;
    for (const auto& led : leds)
        byName[led.name] = { led.kind, led.threshold, led.channel };

    EXPECT_EQ (leds.front().name, "gr40");
    EXPECT_EQ (leds[8].name, "clip");
    EXPECT_EQ (leds.back().name, "out1_40");
    // Each tuple is kind, threshold and channel: kind 0 for gain reduction, 1 for output peaks and
    // 2 for clip.
    EXPECT_EQ (byName["gr1"], std::make_tuple (0, 1.0f, 0));
    EXPECT_EQ (byName["gr15"], std::make_tuple (0, 15.0f, 0));
    EXPECT_EQ (byName["clip"], std::make_tuple (2, 0.0f, 0));
    EXPECT_EQ (byName["out1_6"], std::make_tuple (1, 6.0f, 1));
    EXPECT_EQ (byName["out0_40"], std::make_tuple (1, 40.0f, 0));
    EXPECT_EQ (leds[9].box, juce::Rectangle<int> (719, 61, 22, 22));
}

TEST_F (Panel, GainReductionLightsTheLedsUpToItsValue)
{
    struct Case
    {
        float reductionDb;
        std::vector<const char*> litLeds, darkLeds;
    };
    // An LED lights once the reading reaches about 0.05 dB under its threshold: 10.96 lights gr10
    // but not gr15, 14.96 lights gr15, and 0.5 does not reach gr1.
    const Case cases[] = {
        { 10.96f, { "gr1", "gr3", "gr6", "gr10" }, { "gr15", "gr20", "gr30", "gr40" } },
        { 14.96f, { "gr1", "gr10", "gr15" }, { "gr20" } },
        { 0.5f, {}, { "gr1" } },
        { -3.0f, {}, { "gr1" } }, // a negative reading counts as none
    };

    for (const auto& c : cases)
    {
        processor.meters.gainReductionDb = c.reductionDb;
        // One second lets the meter settle on the value.
        frames (60);
        for (const auto* name : c.litLeds)
            EXPECT_TRUE (lit (name)) << c.reductionDb << " dB, " << name;
        for (const auto* name : c.darkLeds)
            EXPECT_FALSE (lit (name)) << c.reductionDb << " dB, " << name;

        processor.meters.gainReductionDb = 0.0f;
        // Two seconds at 40 dB/s clears any reading up to 80 dB, so the next case starts dark.
        frames (120);
    }
}

TEST_F (Panel, MetersFallAtTheirFixedRates)
{
    // Gain reduction falls at 40 dB/s: from 20 dB, gr10 holds for (20 - 9.95) / 40 = 0.25 s.
    processor.meters.gainReductionDb = 20.0f;
    // Half a second holds the meter at 20 dB before it starts to fall.
    frames (30);
    processor.meters.gainReductionDb = 0.0f;
    frames (14); // 0.233 s
    EXPECT_GT (brightness ("gr10"), 0.99f);
    EXPECT_LT (brightness ("gr15"), 0.3f); // 15 dB was passed after 0.125 s
    frames (30); // 0.73 s: a third of a second of fading with the 0.08 s time constant
    EXPECT_LT (brightness ("gr10"), 0.05f);

    // Output peaks fall at 30 dB/s: from 0 dB, the -20 dB LED holds for 0.67 s.
    processor.meters.channelPeakDb[1] = 0.0f;
    frames (30);
    processor.meters.channelPeakDb[1] = -100.0f;
    frames (38); // 0.633 s
    EXPECT_GT (brightness ("out1_20"), 0.99f);
    // The -10 LED's edge is passed after about a third of a second.
    EXPECT_LT (brightness ("out1_10"), 0.2f);
    EXPECT_LT (brightness ("out0_20"), 0.01f); // the other channel never lit
    frames (30);
    EXPECT_LT (brightness ("out1_20"), 0.05f);
}

TEST_F (Panel, OutputPeaksLightFromMinusTheirThreshold)
{
    // LED n lights when the peak reaches about -n dB: -0.5 reaches -1 on channel 0, while -1.2
    // falls short of it on channel 1.
    processor.meters.channelPeakDb[0] = -0.5f;
    processor.meters.channelPeakDb[1] = -1.2f;
    frames (30);

    for (const auto* n : { "1", "3", "6", "10", "15", "20", "30", "40" })
    {
        EXPECT_TRUE (lit ((juce::String ("out0_") + n).toRawUTF8())) << n;
        if (juce::String (n) != "1")
        {
            EXPECT_TRUE (lit ((juce::String ("out1_") + n).toRawUTF8())) << n;
        }
    }
    EXPECT_FALSE (lit ("out1_1"));
}

TEST_F (Panel, ClipLedFollowsTheDeadline)
{
    // The deadline is on the same clock in milliseconds, half a second after now.
    processor.meters.clipUntilMs = (now + 0.5) * 1000.0;
    frames (6);
    EXPECT_GT (brightness ("clip"), 0.99f);
    frames (23); // 0.483 s: still before the deadline
    EXPECT_GT (brightness ("clip"), 0.99f);
    // After 59 frames, about 0.98 s, the deadline is long past and the LED has faded.
    frames (30);
    EXPECT_LT (brightness ("clip"), 0.01f);
}

TEST_F (Panel, FirstFrameStepsASixtiethAndAPauseCountsAsATenth)
{
    // The dim factor shows the step: it eases toward 0.15 with a 0.06 s time constant.
    const auto dimAfter = [] (float from, float dt) { return from + (0.15f - from) * (1.0f - std::exp (-dt / 0.06f)); };

    processor.parameters.getParameter (corvane::ids::bypass)->setValueNotifyingHost (1.0f);
    // No frame has been drawn yet, so the first frame steps a sixtieth of a second.
    panel.advanceFrame (now);
    EXPECT_NEAR (panel.getDim(), dimAfter (1.0f, 1.0f / 60.0f), 1e-5f);

    const auto before = panel.getDim();
    now += 1.0;
    // A one-second gap is treated as a tenth of a second.
    panel.advanceFrame (now);
    EXPECT_NEAR (panel.getDim(), dimAfter (before, 0.1f), 1e-5f);

    // A clock that goes backwards steps nothing.
    const auto settled = panel.getDim();
    panel.advanceFrame (now - 5.0);
    EXPECT_FLOAT_EQ (panel.getDim(), settled);
}

TEST_F (Panel, BypassDimsEverythingButThePowerLampAndZeroesReduction)
{
    processor.meters.gainReductionDb = 12.0f;
    frames (30);
    ASSERT_TRUE (lit ("gr10"));

    processor.parameters.getParameter (corvane::ids::bypass)->setValueNotifyingHost (1.0f);
    // A 0.1 s step closes 1 - e^(-0.1 / 0.06), about 81 %, of the way from 1 to 0.15, leaving the
    // dim near 0.31.
    frames (6); // 0.1 s, not quite two time constants
    EXPECT_GT (panel.getDim(), 0.15f);
    EXPECT_LT (panel.getDim(), 0.5f);
    frames (60);
    // After 66 frames, about 1.1 s or 18 time constants, the dim has settled.
    EXPECT_NEAR (panel.getDim(), 0.15f, 1e-3f);
    EXPECT_LT (brightness ("gr1"), 0.01f); // no reduction shown while bypassed
}

TEST (PanelLearnOutline, PulsesBetweenATenthAndFourFifthsEveryFortyTwoFrames)
{
    float low = 1.0f, high = 0.0f;
    std::vector<int> peaks;

    for (int frame = 0; frame < 400; ++frame)
    {
        const auto a = VamorPanel::learnOutlineAlpha (frame);
        low = std::min (low, a);
        high = std::max (high, a);
        // Strictly above the previous value but not below the next, so a flat top counts once.
        if (a > VamorPanel::learnOutlineAlpha (frame - 1) && a >= VamorPanel::learnOutlineAlpha (frame + 1))
            peaks.push_back (frame);
    }

    EXPECT_NEAR (low, 0.10f, 0.005f);
    EXPECT_NEAR (high, 0.80f, 0.005f);
    ASSERT_GE (peaks.size(), 3u);
    const auto period = (double) (peaks.back() - peaks.front()) / (double) (peaks.size() - 1);
    // An angular step of 0.15 per frame gives a period of 2 pi / 0.15, about 41.9 frames.
    EXPECT_NEAR (period, 2.0 * juce::MathConstants<double>::pi / 0.15, 0.5);
}

TEST_F (Panel, WithoutItsPhotographThePanelIsFilledRatherThanLeftStale)
{
    // The panel is opaque: whatever lay under it must be painted over.
    auto& cache = filmStripCache();
    // The cached entry is replaced by a null image so the panel finds no photograph; it is erased
    // afterwards so later tests decode it again.
    cache["bg_1x.jpg"] = juce::Image(); // as if the photograph did not decode
    juce::Image image (juce::Image::ARGB, 960, 300, true);
    image.clear (image.getBounds(), juce::Colours::magenta);
    {
        juce::Graphics g (image);
        panel.paintEntireComponent (g, false);
    }
    cache.erase ("bg_1x.jpg");

    // Both top-middle and bottom-left pixels must show the plate colour, not the magenta laid down
    // before painting.
    EXPECT_EQ (image.getPixelAt (480, 5), kest::palette::slate950);
    EXPECT_EQ (image.getPixelAt (5, 295), kest::palette::slate950);
}

TEST_F (Panel, ABadgeStandsOnBarePlateJustBelowItsControlsLabel)
{
    // The high-resolution background is twice the panel size, hence the badge is scaled by 2
    // before sampling it.
    const auto bg = filmStripImage ("bg", true, "jpg");
    ASSERT_TRUE (bg.isValid());
    const auto& parts = layoutResource()["parts"];
    auto* allParts = parts.getDynamicObject();
    ASSERT_NE (allParts, nullptr);

    for (const auto& c : panel.getControls())
    {
        // Selector lamps have no value badge.
        if (c->getKind() == VamorPanel::Control::Kind::selectorLamp)
            continue;

        // The widest number a controller has.
        const auto badge = panel.badgeArea (*c, 127);
        const auto label = partBounds (parts[juce::Identifier (c->getPartName())]["label"]);
        SCOPED_TRACE (c->getPartName() + " badge " + badge.toString());
        ASSERT_FALSE (label.isEmpty());

        // Clear of the label, near enough and centred under it to read as the control's.
        EXPECT_FALSE (badge.intersects (label));
        EXPECT_GE (badge.getY(), label.getBottom());
        EXPECT_LE (badge.getY() - label.getBottom(), 4.0f);
        EXPECT_NEAR (badge.getCentreX(), label.getCentreX(), 0.5f);
        EXPECT_TRUE (panel.getLocalBounds().toFloat().contains (badge));

        // Over no other part and no print.
        for (const auto& part : allParts->getProperties())
            EXPECT_FALSE (badge.intersects (partBounds (part.value["box"]))) << part.name.toString();

        // The badge area in background pixels, rounded outward to whole pixels.
        const auto under = (badge * 2.0f).getSmallestIntegerContainer();
        float brightest = 0.0f;
        for (int y = under.getY(); y < under.getBottom(); ++y)
            for (int x = under.getX(); x < under.getRight(); ++x)
                brightest = juce::jmax (brightest, bg.getPixelAt (x, y).getPerceivedBrightness());
        // Only dark plate may lie under a badge.
        EXPECT_LT (brightest, 0.3f);
    }
}
