#pragma once

#include "editor/VamorPanel.h"
#include "editor/VamorPanelControl.h"
#include "core/VamorProcessor.h"
#include "tests/support/gui/GuiHarness.h"
#include "tests/support/gui/ScaledWindowTest.h"

#include <vector>

namespace vamor::test::panel
{
namespace gui = vamor::test::gui;
using corvane::ui::VamorPanel;

// What the host hears from the processor, in order: "b" gesture begin, "v" a
// value, "e" gesture end, each with the parameter ID.
class HostLog : public juce::AudioProcessorListener
{
public:
    explicit HostLog (juce::AudioProcessor& p);
    ~HostLog() override;

    struct Event
    {
        char kind;
        juce::String id;
        float value;
    };

    // The kinds for one parameter, e.g. "bve", or "" when nothing arrived.
    juce::String kinds (const juce::String& id) const;
    // Every value arrived inside a gesture and no gesture opened inside another.
    bool wellFormed() const;
    void clear() { events.clear(); }

    std::vector<Event> events;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;

private:
    juce::String idOf (int index) const;
    juce::AudioProcessor& processor;
};

// A panel that counts its paints.
class CountingPanel : public VamorPanel
{
public:
    using VamorPanel::VamorPanel;

    void paint (juce::Graphics& g) override
    {
        ++paints;
        VamorPanel::paint (g);
    }

    int paints = 0;
};

// A processor and its panel in a window at the test's scale; X errors fail the test.
class PanelInWindow : public gui::ScaledWindowTest
{
public:
    void SetUp() override;
    void TearDown() override;

    VamorProcessor processor;
    VamorPanel panel { processor, [] (const juce::String& id) { return "help " + id; } };
    HostLog host { processor };
    std::unique_ptr<gui::TestWindow> window;
};

float plainValue (VamorProcessor& p, const char* id);
void setPlainValue (VamorProcessor& p, const char* id, float plain);

juce::Point<float> centreOf (const juce::Component& c);

// Waits until the panel has animated `n` more frames.
bool waitFrames (VamorPanel& panel, int n);

// The brightness (0..1) at a point of the panel in a capture of its window.
float brightnessAt (const juce::Image& shot, VamorPanel& panel, juce::Point<float> at);
// How many window pixels differ between two captures inside a panel area.
int changedPixels (const juce::Image& a, const juce::Image& b, VamorPanel& panel, juce::Rectangle<float> area);
} // namespace vamor::test::panel
