#include "PanelTestSupport.h"
#include "core/ParameterIds.h"

#include <gtest/gtest.h>

#include <set>

// What each animation frame repaints: nothing when nothing changed, the knob
// the host moved, the LED boxes of moving meters, the ring of a learn target.
using namespace vamor::test::panel;
using vamor::test::pumpMessages;
namespace ids = corvane::ids;

namespace
{
// Lies over the scaled panel in the window's holder, where no transform applies,
// and records which 2 x 2 pixel cells of the window each paint's clip region
// touches. (Under a scaled transform JUCE only reports the clip's bounds.)
class ClipProbe : public juce::Component
{
public:
    ClipProbe()
    {
        setInterceptsMouseClicks (false, false);
        setWantsKeyboardFocus (false);
        setAccessible (false);
    }

    void paint (juce::Graphics& g) override
    {
        // The server's expose of a newly mapped window can reach JUCE late,
        // whenever something next wakes its connection; such a paint of the
        // whole window says nothing about what the panel asked for.
        if (g.clipRegionIntersects ({ 0, 0, 1, 1 }) && g.clipRegionIntersects ({ getWidth() - 1, getHeight() - 1, 1, 1 })
            && g.clipRegionIntersects ({ 0, getHeight() - 1, 1, 1 }) && g.clipRegionIntersects ({ getWidth() - 1, 0, 1, 1 }))
        {
            ++wholeWindowPaints;
            return;
        }

        std::vector<juce::Rectangle<int>> cells;
        for (int y = 0; y < getHeight(); y += cell)
            for (int x = 0; x < getWidth(); x += cell)
                if (g.clipRegionIntersects ({ x, y, cell, cell }))
                    cells.push_back ({ x, y, cell, cell });
        paints.push_back (std::move (cells));
    }

    static constexpr int cell = 2;
    std::vector<std::vector<juce::Rectangle<int>>> paints;
    int wholeWindowPaints = 0;
};

// Sees each repaint the panel asks for as it asks (JUCE hands a component's
// repaints to its cached image first) and notes the panel's frame and the area
// then; paints as the panel would paint without it. The paint itself comes
// when the X server lets it, which on a busy machine is frames later, merged.
class RepaintRequests : public juce::CachedComponentImage
{
public:
    explicit RepaintRequests (VamorPanel& p) : panel (p) {}

    void paint (juce::Graphics& g) override { panel.paintEntireComponent (g, false); }
    bool invalidateAll() override { return note (panel.getLocalBounds()); }
    bool invalidate (const juce::Rectangle<int>& area) override { return note (area); }
    void releaseResources() override {}

    struct Request
    {
        int frame;
        juce::Rectangle<int> area; // panel pixels
    };
    std::vector<Request> asked;

    int framesAsking() const
    {
        std::set<int> frames;
        for (const auto& r : asked)
            frames.insert (r.frame);
        return (int) frames.size();
    }

    // Every area asked for lies inside the given panel areas.
    ::testing::AssertionResult allInside (const std::vector<juce::Rectangle<int>>& panelAreas) const
    {
        juce::RectangleList<int> allowed;
        for (const auto& a : panelAreas)
            allowed.add (a);
        for (const auto& r : asked)
            if (! allowed.containsRectangle (r.area))
                return ::testing::AssertionFailure() << "asked for " << r.area.toString() << " in frame " << r.frame;
        return ::testing::AssertionSuccess();
    }

private:
    bool note (juce::Rectangle<int> area)
    {
        asked.push_back ({ panel.getFrameCount(), area });
        return true;
    }

    VamorPanel& panel;
};

class Repaints : public ::testing::TestWithParam<float>
{
protected:
    void SetUp() override
    {
        window = std::make_unique<gui::TestWindow> (panel, GetParam());
        ASSERT_TRUE (window->isReady());
        window->getHolder().addAndMakeVisible (probe);
        probe.setBounds (window->getHolder().getLocalBounds());

        // The window's first expose can wait in Xlib's queue until something
        // else arrives on JUCE's connection; a capture paints and drains it.
        // Its probe, gone again, leaves a repaint of the whole window, which a
        // busy X server lets through only frames later: wait for that too.
        gui::capture (panel);
        probe.wholeWindowPaints = 0;
        ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [this] { return probe.wholeWindowPaints > 0; }));
        ASSERT_TRUE (waitFrames (panel, 5));
        probe.paints.clear();
        probe.wholeWindowPaints = 0;
    }

    void TearDown() override { window->getHolder().removeChildComponent (&probe); }

    // A panel area in window cells, grown by a cell for rounding at the edges.
    juce::Rectangle<int> inWindow (juce::Rectangle<int> panelArea) const
    {
        return (panelArea.toFloat() * GetParam()).getSmallestIntegerContainer().expanded (ClipProbe::cell);
    }

    bool touches (const std::vector<juce::Rectangle<int>>& cells, juce::Rectangle<int> panelArea) const
    {
        const auto area = (panelArea.toFloat() * GetParam()).toNearestInt();
        for (const auto& c : cells)
            if (c.intersects (area))
                return true;
        return false;
    }

    // Every cell of every paint lies inside the given panel areas.
    ::testing::AssertionResult onlyInside (const std::vector<juce::Rectangle<int>>& panelAreas) const
    {
        juce::RectangleList<int> allowed;
        for (const auto& a : panelAreas)
            allowed.add (inWindow (a));

        for (const auto& paint : probe.paints)
            for (const auto& c : paint)
                if (! allowed.containsRectangle (c))
                    return ::testing::AssertionFailure() << "painted " << c.toString() << " (window pixels)";

        return ::testing::AssertionSuccess();
    }

    // Puts a RepaintRequests on the panel (the panel's own to delete) once the
    // whole repaint that puts it there has been painted and has settled.
    RepaintRequests& watchRepaintRequests()
    {
        auto* requests = new RepaintRequests (panel);
        panel.setCachedComponentImage (requests); // repaints the whole panel once
        EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [this] { return probe.wholeWindowPaints > 0; }));
        EXPECT_TRUE (waitFrames (panel, 5));
        requests->asked.clear();
        probe.paints.clear();
        probe.wholeWindowPaints = 0;
        return *requests;
    }

    // Checks that a settled panel asks for no repaint for 30 frames. What the
    // panel asks for, not what the X server paints: a busy server can still let
    // a late expose of the whole window through, which paints the panel as a
    // whole repaint of its own would.
    void expectNoRepaintsAskedFor()
    {
        auto& requests = watchRepaintRequests();
        ASSERT_TRUE (waitFrames (panel, 30));
        EXPECT_TRUE (requests.asked.empty()) << "asked for a repaint in frame " << requests.asked.front().frame;
        EXPECT_TRUE (probe.paints.empty());
        panel.setCachedComponentImage (nullptr);
    }

    VamorProcessor processor;
    CountingPanel panel { processor, nullptr };
    ClipProbe probe;
    std::unique_ptr<gui::TestWindow> window;
};
} // namespace

TEST_P (Repaints, ASettledPanelWithoutAudioPaintsNothing)
{
    expectNoRepaintsAskedFor();
}

TEST_P (Repaints, HostAutomationRepaintsThatKnobWithinAFrame)
{
    // As a host's automation arrives: the value alone, no message to the panel.
    auto& requests = watchRepaintRequests();

    // A busy X server can hand the repaint over merged into a paint of the
    // whole window, which says nothing of what was asked for: such a try is
    // made again with another value.
    for (int tries = 1;; ++tries)
    {
        ASSERT_TRUE (waitFrames (panel, 2));
        requests.asked.clear();
        probe.paints.clear();
        probe.wholeWindowPaints = 0;
        const auto frame = panel.getFrameCount();
        processor.parameters.getParameter (ids::output)->setValue (tries % 2 == 1 ? 0.9f : 0.8f);
        ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&] { return ! requests.asked.empty(); })) << "no repaint asked for";
        EXPECT_EQ (requests.asked.front().frame, frame + 1) << "asked for in the first frame after the change";
        ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&] { return ! probe.paints.empty() || probe.wholeWindowPaints > 0; }));
        ASSERT_TRUE (waitFrames (panel, 3));
        if (! probe.paints.empty() || tries == 5)
            break;
    }
    panel.setCachedComponentImage (nullptr);

    auto* output = panel.findControl (ids::output);
    ASSERT_FALSE (probe.paints.empty());
    EXPECT_TRUE (touches (probe.paints.front(), output->getBounds().reduced (8)));
    // The knob's frame and its shadow box, nothing else.
    EXPECT_TRUE (onlyInside ({ { 584, 76, 114, 114 } }));
    EXPECT_LE (probe.wholeWindowPaints, 1);
}

TEST_P (Repaints, MovingMetersRepaintOnlyTheirLedBoxes)
{
    auto& requests = watchRepaintRequests();
    processor.meters.gainReductionDb = 12.0f;
    processor.meters.channelPeakDb[0] = -2.0f;
    processor.meters.clipUntilMs = juce::Time::getMillisecondCounterHiRes() + 300.0;
    ASSERT_TRUE (waitFrames (panel, 10));
    processor.meters.gainReductionDb = 0.0f;
    processor.meters.channelPeakDb[0] = -100.0f;

    // Fallen and faded out: the -40 dB LED goes dark about 1.8 s later, and
    // no sooner than 18 frames (a frame counts for 0.1 s at most).
    ASSERT_TRUE (pumpMessages (60000, [this]
    {
        for (const auto& led : panel.getLeds())
            if (led.brightness > 0.001f)
                return false;
        return true;
    }));
    ASSERT_TRUE (waitFrames (panel, 3));

    std::vector<juce::Rectangle<int>> ledBoxes;
    for (const auto& led : panel.getLeds())
        ledBoxes.push_back (led.box);

    // Judged by what the panel asked for; what the X server painted of it, as
    // late and merged as it likes, may still touch nothing else.
    EXPECT_GE (requests.framesAsking(), 5);
    EXPECT_TRUE (requests.allInside (ledBoxes));
    EXPECT_TRUE (onlyInside (ledBoxes));
    EXPECT_LE (probe.wholeWindowPaints, 1);

    // Settled again: nothing more.
    expectNoRepaintsAskedFor();
}

TEST_P (Repaints, AnArmedLearnTargetRepaintsItsOutlineOnly)
{
    auto& requests = watchRepaintRequests();
    panel.setLearnState (ids::release, {}); // repaints the whole panel once, at once
    requests.asked.clear();
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [this] { return probe.wholeWindowPaints > 0; }));
    probe.paints.clear();
    probe.wholeWindowPaints = 0;
    ASSERT_TRUE (waitFrames (panel, 20));

    // The ring pulses: asked for in frame after frame, and only where it lies.
    const auto ring = panel.findControl (ids::release)->getBounds().expanded (6);
    EXPECT_GE (requests.framesAsking(), 10);
    EXPECT_TRUE (requests.allInside ({ ring }));
    EXPECT_TRUE (onlyInside ({ ring }));
    EXPECT_LE (probe.wholeWindowPaints, 1);
    panel.setCachedComponentImage (nullptr);
}

INSTANTIATE_TEST_SUITE_P (Scales, Repaints, ::testing::Values (0.75f, 1.0f, 2.0f), gui::scaleName);
