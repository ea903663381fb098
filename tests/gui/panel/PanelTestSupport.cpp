/*
 * Helpers shared by the panel tests. HostLog records, in arrival order, each value and each
 * gesture edge the processor reports to its listeners. Small functions convert between plain and
 * normalised values and map panel points to window pixels. HostLog adds itself to the processor in
 * its constructor and removes itself in its destructor, so the processor must still exist when a
 * HostLog is destroyed. The pixel helpers map panel coordinates through the window, so captures
 * compared with them must come from the same window at the same scale.
 */
#include "PanelTestSupport.h"

namespace vamor::test::panel
{
HostLog::HostLog (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
HostLog::~HostLog() { processor.removeListener (this); }

juce::String HostLog::idOf (int index) const
{
    // A parameter that is not a RangedAudioParameter yields an empty ID, so its events are logged
    // under "".
    if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]))
        return ranged->paramID;
    return {};
}

void HostLog::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value)
{
    events.push_back ({ 'v', idOf (index), value });
}

void HostLog::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    // Gesture edges carry 0 as their value; only 'v' entries carry the normalised value that was
    // reported.
    events.push_back ({ 'b', idOf (index), 0.0f });
}

void HostLog::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    events.push_back ({ 'e', idOf (index), 0.0f });
}

juce::String HostLog::kinds (const juce::String& id) const
{
    juce::String s;
    for (const auto& e : events)
        if (e.id == id)
            s << juce::String::charToString ((juce::juce_wchar) e.kind);
    return s;
}

bool HostLog::wellFormed() const
{
    // Open-gesture depth per parameter ID; operator[] starts an ID not seen before at 0.
    std::map<juce::String, int> open;
    for (const auto& e : events)
    {
        auto& depth = open[e.id];
        // The post-increment compares the depth from before this begin, so a begin while one is
        // already open counts as nesting.
        if (e.kind == 'b' && depth++ > 0)
            return false;
        // An end with no open begin drives the depth below zero.
        if (e.kind == 'e' && --depth < 0)
            return false;
        // A value is allowed only while exactly one gesture is open for its ID: "vbe" fails at its
        // first event, "bve" passes.
        if (e.kind == 'v' && depth != 1)
            return false;
    }
    // A gesture still open at the end fails too; for example, "bv" passes the loop but fails here.
    for (const auto& [id, depth] : open)
        if (depth != 0)
            return false;
    return true;
}

void PanelInWindow::SetUp()
{
    ScaledWindowTest::SetUp();
    // The window is made at the suite's scale parameter once the base fixture's setup has run.
    window = std::make_unique<gui::TestWindow> (panel, GetParam());
    ASSERT_TRUE (window->isReady());
}

void PanelInWindow::TearDown()
{
    // The window is closed before the base fixture's teardown runs.
    window.reset();
    ScaledWindowTest::TearDown();
}

float plainValue (VamorProcessor& p, const char* id)
{
    auto* parameter = p.parameters.getParameter (id);
    // getValue is normalised; convertFrom0to1 maps it back into the range the tests type values in
    // and compare against.
    return parameter->convertFrom0to1 (parameter->getValue());
}

void setPlainValue (VamorProcessor& p, const char* id, float plain)
{
    auto* parameter = p.parameters.getParameter (id);
    // Notifies the host listeners, so a HostLog records a bare 'v' with no gesture edges around
    // it.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

juce::Point<float> centreOf (const juce::Component& c)
{
    return c.getLocalBounds().toFloat().getCentre();
}

bool waitFrames (VamorPanel& panel, int n)
{
    // The target is absolute, so frames counted before the call don't count towards n.
    const auto target = panel.getFrameCount() + n;
    // The deadline grows by one second for each frame requested.
    return pumpMessages (vamor::test::conditionDeadlineMs + n * 1000, [&] { return panel.getFrameCount() >= target; });
}

float brightnessAt (const juce::Image& shot, VamorPanel& panel, juce::Point<float> at)
{
    return gui::pixelAt (shot, gui::windowPixelOf (panel, at)).getBrightness();
}

int changedPixels (const juce::Image& a, const juce::Image& b, VamorPanel& panel, juce::Rectangle<float> area)
{
    // Both corners are mapped into window pixels, so the scanned area scales with the window; the
    // bottom and right edges are left out.
    const auto topLeft = gui::windowPixelOf (panel, area.getTopLeft());
    const auto bottomRight = gui::windowPixelOf (panel, area.getBottomRight());
    int changed = 0;
    for (int y = topLeft.y; y < bottomRight.y; ++y)
        for (int x = topLeft.x; x < bottomRight.x; ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                ++changed;
    return changed;
}
} // namespace vamor::test::panel
