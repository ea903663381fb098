#pragma once

#include "core/VamorProcessor.h"
#include "editor/VamorEditor.h"
#include "tests/support/gui/GuiHarness.h"

#include <atomic>
#include <memory>
#include <thread>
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

// A host's audio thread: 256-sample blocks of a 441 Hz tone at 48 kHz, each
// processed when its time has come.
class RealTimeAudio
{
public:
    explicit RealTimeAudio (juce::AudioProcessor& processor);
    ~RealTimeAudio();

    int blocks() const noexcept { return done.load(); }

private:
    std::atomic<bool> stop { false };
    std::atomic<int> done { 0 };
    std::thread thread;
};

std::unique_ptr<VamorEditor> openEditor (VamorProcessor& processor);

float plainValue (VamorProcessor& p, const char* id);
void setPlainValue (VamorProcessor& p, const char* id, float plain);

// One row of a menu as a test reads it.
struct Row
{
    juce::String text, right;
    bool enabled = false, ticked = false, header = false, separator = false, hasAction = false;
    std::function<void()> action;
};
std::vector<Row> rowsOf (const juce::PopupMenu& menu);
const Row* findRow (const std::vector<Row>& rows, const juce::String& text);

juce::Point<float> centreOf (const juce::Component& c);
juce::String percent (float scale);
std::string scaleName (const ::testing::TestParamInfo<float>& info);

// Fails the test for every X error since the last clear.
void expectNoXErrors();
} // namespace vamor::test::editor
