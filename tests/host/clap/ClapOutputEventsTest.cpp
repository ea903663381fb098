// Changes made inside the plug-in (editor gestures, state loads) as the host
// sees them. The wrapper is built into this test so the test can reach the
// processor through the editor it shows.
#include "core/VamorProcessor.h"
#include "editor/VamorPanel.h"
#include "editor/VamorPanelControl.h"
#include "formats/clap/ClapParameterIds.h"
#include "formats/clap/ClapPluginInstance.h"
#include "tests/host/clap/ClapTestHost.h"
#include "tests/host/clap/X11TestWindow.h"
#include "tests/support/gui/GuiHarness.h"

#include <gtest/gtest.h>

using namespace vamor::test;
namespace gui = vamor::test::gui;
using vamor::clap::parameterIdFor;

namespace
{
struct Fixture
{
    // Creates the plug-in and shows its editor in the window.
    void open()
    {
        ASSERT_TRUE (window.isValid());
        // The plug-in instance is created here in the test binary rather than loaded from a
        // module, so the test can reach its processor. From now on the host owns the returned
        // plugin and calls its destroy when it is replaced or the host is destroyed.
        plugin = host.adoptPlugin ((new vamor::clap::ClapPluginInstance (*host.getHost()))->getClapPlugin());
        ASSERT_NE (plugin, nullptr);
        gui = host.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
        params = host.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
        // The X11 member of the window union is filled in on the next line, after the API tag is
        // set.
        clap_window_t w { CLAP_WINDOW_API_X11, {} };
        w.x11 = window.getWindow();
        ASSERT_TRUE (gui->create (plugin, CLAP_WINDOW_API_X11, false));
        ASSERT_TRUE (gui->set_parent (plugin, &w));

        // The CLAP gui API gives no pointer to the JUCE editor, so the desktop's top-level
        // components are searched for one. processor stays null if none is found, and SetUp checks
        // for that.
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if ((editor = dynamic_cast<juce::AudioProcessorEditor*> (desktop.getComponent (i))) != nullptr)
                processor = editor->getAudioProcessor();
    }

    // Matches by parameter ID and returns the ranged parameter. An unknown ID throws, so a
    // misspelled ID fails the test instead of touching the wrong parameter.
    juce::RangedAudioParameter& parameter (const char* id)
    {
        for (auto* p : processor->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->getParameterID() == id)
                return *ranged;
        throw std::runtime_error ("no parameter");
    }

    // A knob turn as the editor makes it: one undo step around one gesture.
    void turn (const char* id, float plain)
    {
        // The reference dynamic_cast throws std::bad_cast if the processor is not a
        // VamorProcessor.
        auto& platform = *dynamic_cast<VamorProcessor&> (*processor).platform;
        auto& p = parameter (id);
        platform.beginUndoStep();
        p.beginChangeGesture();
        // The value is given in plain units and converted to 0..1 through the parameter's own
        // range. The host is expected to see it back in plain units, so turn ("amount", 3.0f)
        // shows up as 3.0.
        p.setValueNotifyingHost (p.convertTo0to1 (plain));
        p.endChangeGesture();
        platform.beginUndoStep();
    }

    // Flushes with an empty input list, so the returned events are only the ones the plug-in had
    // queued for output.
    std::vector<RecordedEvent> flush()
    {
        OutputEvents out;
        EventList none;
        params->flush (plugin, none.get(), out.get());
        return out.events;
    }

    // Members are built in declaration order and destroyed in reverse. The window therefore
    // outlives the host, and the plug-in is destroyed while its parent window still exists.
    X11TestWindow window { 1200, 800 };
    TestHost host;
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_gui_t* gui = nullptr;
    const clap_plugin_params_t* params = nullptr;
    juce::AudioProcessorEditor* editor = nullptr;
    juce::AudioProcessor* processor = nullptr;
};

// Checks that the three events starting at index at are begin, value and end for the parameter id,
// with the value in plain units. ASSERT_GE stops early so the indexing below stays in range.
void expectGesture (const std::vector<RecordedEvent>& events, size_t at, const char* id, double value)
{
    ASSERT_GE (events.size(), at + 3);
    EXPECT_EQ (events[at].type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ (events[at + 1].type, CLAP_EVENT_PARAM_VALUE);
    EXPECT_EQ (events[at + 2].type, CLAP_EVENT_PARAM_GESTURE_END);
    for (size_t i = at; i < at + 3; ++i)
        EXPECT_EQ (events[i].paramId, parameterIdFor (id));
    EXPECT_NEAR (events[at + 1].value, value, 1e-5);
}
} // namespace

class ClapOutputEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fixture needs an X server for its window, so without DISPLAY the test is skipped
        // rather than failed.
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs a display";
        fixture = std::make_unique<Fixture>();
        // A failed ASSERT inside open() only returns from open, so this wrapper is needed to stop
        // SetUp as well.
        ASSERT_NO_FATAL_FAILURE (fixture->open());
        ASSERT_NE (fixture->processor, nullptr);
    }

    std::unique_ptr<Fixture> fixture;
};

TEST_F (ClapOutputEvents, EditorGesturesReachTheHost)
{
    Fixture& f = *fixture;

    // Inactive: the host is asked for a flush and gets the gesture there.
    f.turn ("amount", 3.0f);
    f.turn ("mode", 2.0f);
    // Each turn yields begin, value and end, so the two turns give six events. The second flush
    // must be empty, which shows that flushing drains the queue.
    EXPECT_GE (f.host.flushRequests, 1);
    auto events = f.flush();
    ASSERT_EQ (events.size(), 6u);
    expectGesture (events, 0, "amount", 3.0);
    expectGesture (events, 3, "mode", 2.0);
    EXPECT_TRUE (f.flush().empty());

    // Processing: the next block carries it, and no flush is requested.
    ASSERT_TRUE (f.plugin->activate (f.plugin, 48000.0, 1, 256));
    const int flushesBefore = f.host.flushRequests;
    OutputEvents out;
    juce::AudioBuffer<float> audio (2, 512);
    audio.clear();
    // 512 samples at block size 256 give blocks 0 and 1. The turn happens in the event callback,
    // before block 0 is processed, so its events leave through that block's output list and no
    // flush request is needed.
    ASSERT_TRUE (f.host.process (audio, 256, nullptr, [&] (int block, int, EventList&)
    {
        if (block == 0)
            f.turn ("release", 1.5f);
    }, &out));
    EXPECT_EQ (f.host.flushRequests, flushesBefore);
    ASSERT_EQ (out.events.size(), 3u);
    expectGesture (out.events, 0, "release", 1.5);
    f.plugin->deactivate (f.plugin);

    // Changes from another thread queue up safely.
    std::thread other ([&] { for (int i = 0; i < 50; ++i) f.turn ("mix", (float) i); });
    other.join();
    events = f.flush();
    ASSERT_EQ (events.size(), 150u);
    expectGesture (events, 147, "mix", 49.0);
}

TEST_F (ClapOutputEvents, StateLoadsAreARescanNotEdits)
{
    Fixture& f = *fixture;

    f.turn ("amount", 8.0f);
    f.flush();
    // Each write stores at most 1 MiB, so a normal state fits in one write.
    ChunkedOutput saved (1 << 20);
    ASSERT_TRUE (f.host.extension<clap_plugin_state_t> (CLAP_EXT_STATE)->save (f.plugin, saved.get()));
    f.turn ("amount", 1.0f);
    f.flush();

    f.host.paramRescans.clear();
    // Reading 11 bytes at a time makes the load loop over short reads.
    ChunkedInput in (saved.bytes, 11);
    ASSERT_TRUE (f.host.extension<clap_plugin_state_t> (CLAP_EXT_STATE)->load (f.plugin, in.get()));
    EXPECT_NEAR (f.parameter ("amount").convertFrom0to1 (f.parameter ("amount").getValue()), 8.0f, 1e-5f);
    // A load must not look like an edit: no gesture events, no dirty mark. Its effect reaches the
    // host only as one value rescan, which is delivered when the host pumps.
    EXPECT_TRUE (f.flush().empty());
    f.host.pump();
    EXPECT_EQ (f.host.dirtyMarks, 0);
    ASSERT_EQ (f.host.paramRescans.size(), 1u);
    EXPECT_EQ (f.host.paramRescans[0], (uint32_t) CLAP_PARAM_RESCAN_VALUES);
}

TEST_F (ClapOutputEvents, ProcessorNoticesReachTheHostOnItsMainThread)
{
    Fixture& f = *fixture;

    f.processor->updateHostDisplay (juce::AudioProcessor::ChangeDetails().withParameterInfoChanged (true));
    // The notice is not handled on the caller's stack; it becomes a request_callback, and the
    // rescan only happens in on_main_thread during pump.
    EXPECT_TRUE (f.host.callbackPending);
    f.host.paramRescans.clear();
    f.host.pump();
    ASSERT_EQ (f.host.paramRescans.size(), 1u);
    EXPECT_NE (f.host.paramRescans[0] & CLAP_PARAM_RESCAN_INFO, 0u);

    // State outside the parameters marks the project dirty; a host's own load does not.
    f.processor->updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
    f.host.pump();
    EXPECT_EQ (f.host.dirtyMarks, 1);

    // Latency may change only while activating: inactive, the host hears it at once.
    f.processor->setLatencySamples (64);
    f.processor->updateHostDisplay (juce::AudioProcessor::ChangeDetails().withLatencyChanged (true));
    f.host.pump();
    // While inactive, the new latency is already readable through the latency extension once the
    // host has pumped.
    EXPECT_EQ (f.host.extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY)->get (f.plugin), 64u);
    ASSERT_TRUE (f.plugin->activate (f.plugin, 48000.0, 1, 256));
    f.processor->setLatencySamples (32);
    f.processor->updateHostDisplay (juce::AudioProcessor::ChangeDetails().withLatencyChanged (true));
    f.host.pump();
    // Once active, the latency change can only take effect through a restart, so the host sees
    // exactly one restart request.
    EXPECT_EQ (f.host.restartRequests, 1);
    f.plugin->deactivate (f.plugin);
}

TEST_F (ClapOutputEvents, TheEditorResizingItselfAsksTheHost)
{
    Fixture& f = *fixture;
    f.editor->setSize (500, 400);
    ASSERT_EQ (f.host.resizeRequests.size(), 1u);
    // The request goes through the host rather than resizing directly, and get_size must then
    // agree with the editor.
    EXPECT_EQ (f.host.resizeRequests[0], std::make_pair (500u, 400u)); // a bare X server has scale 1
    uint32_t w = 0, h = 0;
    ASSERT_TRUE (f.gui->get_size (f.plugin, &w, &h));
    EXPECT_EQ (w, 500u);
    EXPECT_EQ (h, 400u);
}

TEST_F (ClapOutputEvents, LearnedControllersArriveAsGestures)
{
    Fixture& f = *fixture;
    auto* vamor = dynamic_cast<VamorProcessor*> (f.processor);
    ASSERT_NE (vamor, nullptr);
    vamor->platform->midiLearn().armLearn ("amount");

    // The controller comes in on the note port; the plug-in's own timer applies
    // it on the main thread, and the host is asked for a flush to hear it.
    ASSERT_TRUE (f.plugin->activate (f.plugin, 48000.0, 1, 256));
    juce::AudioBuffer<float> audio (2, 512);
    audio.clear();
    // The controller arrives at sample 100 of the second block.
    ASSERT_TRUE (f.host.process (audio, 256, nullptr, [] (int block, int, EventList& e)
    {
        if (block == 1)
            e.addMidi (100, 0xB0, 20, 127);
    }));
    f.plugin->deactivate (f.plugin);
    // The learned number is checked after deactivating; applying the value is left to the
    // plug-in's timer, which runs in pumpUntil below.
    EXPECT_EQ (vamor->platform->midiLearn().ccForParameter ("amount"), 20);

    std::vector<RecordedEvent> events;
    // Timers fire only from pump, so the loop keeps pumping and flushing whenever a flush was
    // requested, until a whole gesture has been collected or the deadline passes.
    f.host.pumpUntil (vamor::test::conditionDeadlineMs, [&]
    {
        if (f.host.flushRequests > 0)
            for (auto& e : f.flush())
                events.push_back (e);
        return events.size() >= 3;
    });
    ASSERT_EQ (events.size(), 3u);
    // Controller value 127, the top of its range, gives 10.0, the top of amount's range.
    expectGesture (events, 0, "amount", 10.0);
}

TEST_F (ClapOutputEvents, AKnobDragOnThePanelIsOneGestureWithItsValues)
{
    Fixture& f = *fixture;
    auto* vamor = dynamic_cast<VamorProcessor*> (f.processor);
    ASSERT_NE (vamor, nullptr);

    // The panel inside the plug-in's window, as the product editor shows it.
    corvane::ui::VamorPanel panel (*vamor, nullptr);
    f.editor->setSize (960, 300);
    f.editor->addAndMakeVisible (panel);
    panel.setTopLeftPosition (0, 0);
    // Set while no drag is active and flushed at once, so the drag's events start from a known
    // value of 0.25 with an empty queue.
    f.parameter ("amount").setValueNotifyingHost (0.25f);
    f.flush();

    auto& knob = *panel.findControl ("amount");
    ASSERT_TRUE (f.gui->show (f.plugin));
    ASSERT_TRUE (vamor::test::pumpMessages (vamor::test::conditionDeadlineMs, [&] { return knob.isShowing(); }));
    const auto from = knob.getLocalBounds().toFloat().getCentre();
    // Drags 100 pixels upward in 10 steps from the knob's centre.
    gui::drag (knob, from, from.translated (0.0f, -100.0f), 10);

    const auto events = f.flush();
    ASSERT_GE (events.size(), 4u);
    EXPECT_EQ (events.front().type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ (events.back().type, CLAP_EVENT_PARAM_GESTURE_END);
    // Every event belongs to amount, and everything between the first and last event is a value
    // event, so the drag is one gesture however many values it sends.
    for (size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_EQ (events[i].paramId, parameterIdFor ("amount")) << i;
        if (i > 0 && i + 1 < events.size())
        {
            EXPECT_EQ (events[i].type, CLAP_EVENT_PARAM_VALUE) << i;
        }
    }
    EXPECT_NEAR (events[events.size() - 2].value, 7.5, 1e-4); // 0.75 of 0..10
    // No gesture may be left open once the drag has ended.
    EXPECT_EQ (vamor->platform->getGestureCount(), 0);

    // The panel is a local destroyed at the end of the test while the editor lives on in the
    // fixture, so it is detached first.
    f.editor->removeChildComponent (&panel);
}
