/*
 * Drives the built CLAP module's editor through TestHost: each test creates a plug-in, takes its
 * GUI extension, embeds the editor in an X11TestWindow, and checks the result through native pixel
 * captures, saved state and the host's own records. The UI size travels through the state, so
 * setUiSize rewrites saved bytes and loads them back, and storedUiSize reads it from a fresh save.
 * The fixture's pumpUntil keeps the plug-in's timers and descriptors serviced while a test waits.
 * The preset test also runs audio on a RealTimeLoop thread while the main thread pumps and fakes
 * clicks.
 */
#include "tests/host/clap/ClapTestHost.h"
#include "tests/host/clap/X11TestWindow.h"
#include "tests/host/editor/ModuleEditorSupport.h"
#include "tests/support/RealTimeLoop.h"
#include "tests/support/gui/GuiHarness.h"

#include "core/VamorProcessor.h"
#include "formats/clap/ClapParameterIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// The product window of the built CLAP module, in a plain X11 window standing
// in for a host's: its size from the state, resizes and their hints, and a
// click on a key while audio runs.
namespace
{
namespace gui = vamor::test::gui;
namespace me = vamor::test::moduleeditor;
using namespace vamor::test;

ClapModule& module()
{
    // Function-local static, so the module is opened once and shared by every test; if the load
    // fails, every SetUp stops at the isLoaded assertion.
    static ClapModule m (VAMOR_CLAP_PATH);
    return m;
}

class ClapEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // ASSERT returns from SetUp at the first failure, so the later steps and the test body
        // only run with a created plug-in.
        ASSERT_TRUE (module().isLoaded());
        ASSERT_NE (host.createPlugin (module()), nullptr);
        view = host.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
        ASSERT_NE (view, nullptr);
    }

    void TearDown() override
    {
        // The GUI belongs to the instance, so it is destroyed before destroyPlugin releases the
        // plug-in.
        if (host.plugin() != nullptr)
            view->destroy (host.plugin());
        host.destroyPlugin();
        gui::parkPointer();
    }

    std::vector<uint8_t> saveState()
    {
        // A chunk of 1 << 20 = 1048576 bytes lets save write a whole state in a single call;
        // out.bytes collects what was written.
        ChunkedOutput out (1 << 20);
        EXPECT_TRUE (host.extension<clap_plugin_state_t> (CLAP_EXT_STATE)->save (host.plugin(), out.get()));
        return out.bytes;
    }

    void setUiSize (double scale)
    {
        const auto state = saveState();
        const auto changed = me::withUiSize (state.data(), state.size(), scale);
        // A size of zero means the rewrite produced nothing, so there is nothing worth loading.
        ASSERT_GT (changed.getSize(), 0u);
        const auto* bytes = static_cast<const uint8_t*> (changed.getData());
        ChunkedInput in ({ bytes, bytes + changed.getSize() }, 1 << 20);
        ASSERT_TRUE (host.extension<clap_plugin_state_t> (CLAP_EXT_STATE)->load (host.plugin(), in.get()));
    }

    double storedUiSize()
    {
        const auto state = saveState();
        return me::uiSizeOf (state.data(), state.size());
    }

    juce::Point<uint32_t> size()
    {
        uint32_t w = 0, h = 0;
        // If get_size fails, w and h stay 0 and the EXPECT lets the test continue and report the
        // mismatch.
        EXPECT_TRUE (view->get_size (host.plugin(), &w, &h));
        return { w, h };
    }

    // Creates the editor and shows it in `parent`.
    void show (X11TestWindow& parent)
    {
        // Embedded rather than floating, in the order create, set_parent, show.
        ASSERT_TRUE (view->create (host.plugin(), CLAP_WINDOW_API_X11, false));
        clap_window_t window { CLAP_WINDOW_API_X11, {} };
        window.x11 = parent.getWindow();
        ASSERT_TRUE (view->set_parent (host.plugin(), &window));
        ASSERT_TRUE (view->show (host.plugin()));
    }

    // Pumps at least once: a thread held up for the whole deadline still gets a turn.
    bool pumpUntil (int deadlineMs, const std::function<bool()>& condition)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + deadlineMs;
        // The condition is checked before and after each pump, with a 2 ms sleep between turns;
        // the deadline is only tested after a pump, so the overrun is followed by one last check,
        // not a sleep.
        while (! condition())
        {
            host.pump();
            if (condition())
                return true;
            if (juce::Time::getMillisecondCounterHiRes() > end)
                return false;
            juce::Thread::sleep (2);
        }
        return true;
    }

    TestHost host;
    const clap_plugin_gui_t* view = nullptr;
};

class ClapEditorAtScale : public ClapEditor,
                          public ::testing::WithParamInterface<float>
{
};

TEST_P (ClapEditorAtScale, OpensAtTheSizeItsStateStores)
{
    const auto scale = GetParam();
    setUiSize (scale);
    X11TestWindow parent (2000, 800);
    ASSERT_TRUE (parent.isValid());
    show (parent);

    // The canvas is 960 x 340 scaled and rounded: 0.75 gives 720 x 255, 2.0 gives 1920 x 680.
    const juce::Point<uint32_t> expected ((uint32_t) juce::roundToInt (960.0f * scale), (uint32_t) juce::roundToInt (340.0f * scale));
    EXPECT_EQ (size(), expected);

    // Drawn into the host's window: the panel's pixels where the host's window is black.
    const juce::Rectangle<int> centre ((int) expected.x / 2, (int) expected.y / 2, 1, 1);
    // Polled because the editor paints only as the host pumps; at scale 1.0 the probe is at (480,
    // 170).
    ASSERT_TRUE (pumpUntil (vamor::test::conditionDeadlineMs, [&]
    {
        const auto pixel = gui::captureNativeWindow (parent.getWindow(), centre);
        return pixel.isValid() && pixel.getPixelAt (0, 0) != juce::Colours::black;
    }));
    // Named by percent, e.g. editor_clap_75 for 0.75.
    gui::saveScreenshot (gui::captureNativeWindow (parent.getWindow(), { (int) expected.x, (int) expected.y }), {},
                         "editor_clap_" + juce::String (juce::roundToInt (scale * 100.0f)));

    // The view is closed before the state is read, so the stored size is checked as it stands once
    // the editor has gone.
    view->destroy (host.plugin());
    EXPECT_FLOAT_EQ ((float) storedUiSize(), scale);
}

// percentName turns each scale into the instance's name.
INSTANTIATE_TEST_SUITE_P (Scales, ClapEditorAtScale, ::testing::Values (0.75f, 1.0f, 2.0f),
                          me::percentName);

TEST_F (ClapEditor, ResizesKeepTheAspectRatioAndAreStored)
{
    X11TestWindow parent (2000, 800);
    show (parent);
    EXPECT_EQ (size(), juce::Point<uint32_t> (960, 340));
    EXPECT_TRUE (view->can_resize (host.plugin()));

    clap_gui_resize_hints_t hints {};
    ASSERT_TRUE (view->get_resize_hints (host.plugin(), &hints));
    EXPECT_TRUE (hints.can_resize_horizontally);
    EXPECT_TRUE (hints.can_resize_vertically);
    EXPECT_TRUE (hints.preserve_aspect_ratio);
    // 960 / 340 reduces to 48:17, about 2.8235, so hints with reduced integers still pass.
    EXPECT_NEAR ((double) hints.aspect_ratio_width / hints.aspect_ratio_height, 960.0 / 340.0, 1.0e-3);

    // A size the host proposes comes back inside 720 x 255 .. 1920 x 680 at the canvas's ratio.
    const std::pair<juce::Point<uint32_t>, juce::Point<uint32_t>> proposals[] = {
        { { 5000, 5000 }, { 1920, 680 } },
        { { 100, 100 }, { 720, 255 } },
        { { 1200, 425 }, { 1200, 425 } },
    };
    // 5000 x 5000 is clamped to the largest size (scale 2), 100 x 100 to the smallest (scale
    // 0.75), and 1200 x 425 already lies on the ratio at scale 1.25; 2 pixels allow for rounding.
    for (const auto& [proposed, adjusted] : proposals)
    {
        auto w = proposed.x, h = proposed.y;
        ASSERT_TRUE (view->adjust_size (host.plugin(), &w, &h));
        EXPECT_NEAR ((double) w, adjusted.x, 2.0) << proposed.x << " x " << proposed.y;
        EXPECT_NEAR ((double) h, adjusted.y, 2.0) << proposed.x << " x " << proposed.y;
    }

    ASSERT_TRUE (view->set_size (host.plugin(), 1200, 425));
    EXPECT_EQ (size(), juce::Point<uint32_t> (1200, 425));
    // 1200 / 960 = 1.25, the scale the state should now hold.
    EXPECT_DOUBLE_EQ (storedUiSize(), 1.25);
}

TEST_F (ClapEditor, TheMainMenuOpensAndItsSizeStepReachesTheHost)
{
    X11TestWindow parent (2000, 800);
    show (parent);
    // Waiting for the panel pixel ensures the editor has painted before a click is aimed at it.
    ASSERT_TRUE (pumpUntil (vamor::test::conditionDeadlineMs, [&] { return me::showsThePanelPixel (gui::captureNativeWindow (parent.getWindow(), me::panelPixel())); }));

    // The plug-in's menus are top-level windows of its own connection; a tip is smaller than any of them.
    std::vector<gui::x11::WindowArea> known;
    // Takes the first viewable top-level window at least 100 pixels tall that is not yet known and
    // records it, so the next call finds the submenu rather than the main menu again.
    const auto newMenu = [&known] (gui::x11::WindowArea& found)
    {
        for (const auto& w : gui::x11::viewableTopLevelWindows())
            if (w.height >= 100 && std::none_of (known.begin(), known.end(), [&w] (const auto& k) { return k.window == w.window; }))
            {
                found = w;
                known.push_back (w);
                return true;
            }
        return false;
    };
    // Seeded with every window already on screen, the parent included, so only windows opened
    // after this count as menus.
    known = gui::x11::viewableTopLevelWindows();
    // A menu ignores a release in its first 250 ms.
    const auto settle = [this]
    {
        // 350 ms clears the 250 ms in which a new menu ignores a release; pumping meanwhile keeps
        // the plug-in's timers running.
        const auto until = juce::Time::getMillisecondCounter() + 350;
        pumpUntil (1000, [until] { return juce::Time::getMillisecondCounter() > until; });
    };

    ASSERT_TRUE (gui::x11::fakeClick (juce::roundToInt (me::menuKeyCentre.x), juce::roundToInt (me::menuKeyCentre.y)));
    gui::x11::WindowArea menu;
    ASSERT_TRUE (pumpUntil (vamor::test::conditionDeadlineMs, [&] { return newMenu (menu); })) << "the main menu opens";
    EXPECT_GE (menu.width, 236);
    settle();

    // Drawn by the module: the menu's warm panel, not an empty window. The
    // menu's window shows before the module has drawn into it.
    juce::Colour panel;
    EXPECT_TRUE (pumpUntil (vamor::test::conditionDeadlineMs, [&]
    {
        // Sampled 12 pixels inside the menu's right edge at half its height; "warm" is simply red
        // above blue.
        const auto pixel = gui::captureScreen ({ menu.x + menu.width - 12, menu.y + menu.height / 2, 1, 1 });
        panel = pixel.isValid() ? pixel.getPixelAt (0, 0) : juce::Colour();
        return panel.getRed() > panel.getBlue();
    })) << "the menu panel is warm: " << panel.toDisplayString (false);
    gui::saveScreenshot (gui::captureScreen ({ 0, 0, menu.x + menu.width, std::max (menu.y + menu.height, 340) }), {},
                         "editor_clap_main_menu");

    // Rows are 21 pixels inside a 10-pixel border, separators 9: "UI size" is the seventh row, after a separator.
    ASSERT_TRUE (gui::x11::fakeClick (menu.x + 40, menu.y + 10 + 6 * 21 + 9 + 10));
    gui::x11::WindowArea sizes;
    ASSERT_TRUE (pumpUntil (vamor::test::conditionDeadlineMs, [&] { return newMenu (sizes); })) << "the size steps open";
    settle();

    // "150 %" is the fourth step.
    ASSERT_TRUE (gui::x11::fakeClick (sizes.x + 30, sizes.y + 10 + 3 * 21 + 10));
    EXPECT_TRUE (pumpUntil (vamor::test::conditionDeadlineMs, [this]
    {
        // 150 % of 960 x 340 is 1440 x 510, found in host.resizeRequests.
        return std::find (host.resizeRequests.begin(), host.resizeRequests.end(), std::pair<uint32_t, uint32_t> (1440, 510))
               != host.resizeRequests.end();
    })) << "the host is asked for 1440 x 510";

    view->destroy (host.plugin());
    EXPECT_DOUBLE_EQ (storedUiSize(), 1.5);
    gui::x11::parkPointer();
}

TEST_F (ClapEditor, AClickedPresetStepLandsWhenTheWindowClosesAtOnce)
{
    // A separate processor gives the expected preset one step along the browse order, apart from
    // the plug-in under test.
    VamorProcessor reference;
    const auto next = reference.platform->browseOrder (1);
    ASSERT_TRUE (next.has_value());

    // Blocks range from 1 to blockFrames frames, matching what the loop below hands over.
    ASSERT_TRUE (host.plugin()->activate (host.plugin(), RealTimeLoop::sampleRate, 1, RealTimeLoop::blockFrames));
    X11TestWindow parent (2000, 800);
    show (parent);

    std::atomic<bool> started { false };
    juce::AudioBuffer<float> output (2, RealTimeLoop::blockFrames);
    auto audio = std::make_unique<RealTimeLoop> ([&] (const juce::AudioBuffer<float>& input, int block)
    {
        // exchange makes start_processing run once, on the audio thread, before the first process
        // call.
        if (! started.exchange (true))
            host.plugin()->start_processing (host.plugin());

        // clap_audio_buffer_t takes non-const float pointers; the plug-in's input is only read.
        float* in[2] { const_cast<float*> (input.getReadPointer (0)), const_cast<float*> (input.getReadPointer (1)) };
        float* out[2] { output.getWritePointer (0), output.getWritePointer (1) };
        clap_audio_buffer_t inputs[1] {};
        inputs[0] = { in, nullptr, 2, 0, 0 };
        clap_audio_buffer_t outputs[1] {};
        outputs[0] = { out, nullptr, 2, 0, 0 };
        EventList events;
        OutputEvents ignored;
        auto p = processCall (RealTimeLoop::blockFrames, inputs, 1, outputs, 1, events.get(), ignored.get());
        // Steady time advances by blockFrames per block, e.g. block 3 starts at 3 * blockFrames.
        p.steady_time = (int64_t) block * RealTimeLoop::blockFrames;
        host.plugin()->process (host.plugin(), &p);
        // The magnitude is handed back to the loop, which uses it to tell quiet blocks.
        return output.getMagnitude (0, RealTimeLoop::blockFrames);
    });

    // Shown before the click, or the click finds no key: the plug-in's pixels
    // where the host's window is black.
    ASSERT_TRUE (pumpUntil (vamor::test::conditionDeadlineMs, [&]
    {
        // Over 20 blocks means audio is already flowing before the click.
        return me::showsThePanelPixel (gui::captureNativeWindow (parent.getWindow(), me::panelPixel())) && audio->blocks() > 20;
    }));
    ASSERT_FALSE (audio->quietAfter (0));

    // The parent lies at the screen's top left, the editor at the parent's.
    const auto clickedAt = audio->blocks();
    ASSERT_TRUE (gui::x11::fakeClick (juce::roundToInt (me::nextKeyCentre.x), juce::roundToInt (me::nextKeyCentre.y)));

    const auto& params = *host.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    const auto landed = [&]
    {
        for (const auto& value : next->values)
        {
            double v = std::nan ("");
            // A failed lookup or a value more than 1e-4 from the preset's counts as not landed.
            if (! params.get_value (host.plugin(), vamor::clap::parameterIdFor (value.name.toString().toRawUTF8()), &v)
                || std::abs (v - (double) value.value) > 1.0e-4)
                return false;
        }
        return true;
    };
    // The wait ends at the first sign of the click, silence after clickedAt or the preset's values
    // in place, and the editor is then closed at once.
    ASSERT_TRUE (pumpUntil (me::clickLandsMs, [&] { return audio->quietAfter (clickedAt) || landed(); }));
    view->destroy (host.plugin());

    EXPECT_TRUE (pumpUntil (vamor::test::conditionDeadlineMs, landed)) << "the preset after Init: " << next->name;

    // The loop is released before stop_processing and deactivate, which end the sequence that
    // activate and start_processing began.
    audio.reset();
    host.plugin()->stop_processing (host.plugin());
    host.plugin()->deactivate (host.plugin());
}
} // namespace
