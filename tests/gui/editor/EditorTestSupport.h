#pragma once

#include "core/VamorProcessor.h"
#include "editor/VamorEditor.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/RealTimeLoop.h"
#include "tests/support/gui/GuiHarness.h"
#include "tests/support/gui/ScaledWindowTest.h"

#include <memory>
#include <vector>

namespace vamor::test::editor
{
namespace gui = vamor::test::gui;

// What the host hears of gestures, per parameter ID: "b" begin, "v" a value,
// "e" end, in order.
class GestureLog : public juce::AudioProcessorListener
{
public:
    explicit GestureLog (juce::AudioProcessor& p);
    ~GestureLog() override;

    juce::String of (const juce::String& id) const;
    void clear() { events.clear(); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;

private:
    void add (int index, char kind);

    juce::AudioProcessor& processor;
    std::vector<std::pair<juce::String, char>> events;
};

// The processor played by a host's real-time audio thread.
class RealTimeAudio
{
public:
    explicit RealTimeAudio (VamorProcessor& processor);
    int blocks() const noexcept { return loop->blocks(); }

private:
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::unique_ptr<RealTimeLoop> loop;
};

std::unique_ptr<VamorEditor> openEditor (VamorProcessor& processor);

float plainValue (VamorProcessor& p, const char* id);
void setPlainValue (VamorProcessor& p, const char* id, float plain);

// One row of a menu as a test reads it.
struct Row
{
    juce::String text, right;
    bool enabled = false, ticked = false, header = false, separator = false;
    std::function<void()> action;
};
std::vector<Row> rowsOf (const juce::PopupMenu& menu);
const Row* findRow (const std::vector<Row>& rows, const juce::String& text);

// A point inside the browser's visible row `index`.
juce::Point<float> rowPoint (const kest::PresetBrowser& browser, int index);
// The preset metadata card over the editor's canvas, or null.
kest::PresetMetaPlate* metaPlateOf (VamorEditor& editor);

// Runs the message loop until everything posted before this call has run.
inline bool dispatchPending() { return vamor::test::dispatchPendingMessages(); }

juce::Point<float> centreOf (const juce::Component& c);

// Ends a window test: closes any menu still open (a failed test can leave one),
// then the window and the editor if given, parks the pointer and fails the test
// for each X error it made.
void endWindowTest (std::unique_ptr<gui::TestWindow>* window = nullptr, std::unique_ptr<VamorEditor>* editor = nullptr);

using gui::expectNoXErrors;
using gui::percentOf;
using gui::scaleName;
} // namespace vamor::test::editor
