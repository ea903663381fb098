#include "tests/host/overlays/HostOverlaySupport.h"
#include "tests/host/vst3/HostedPlugin.h"
#include "tests/support/gui/GuiHarness.h"
#include "tests/support/gui/ScaledWindowTest.h"
#include "tests/support/http/LoopbackHttpServer.h"

#include <gtest/gtest.h>

// The built VST3 module in JUCE's VST3 hosting, in a fresh settings file.
namespace
{
namespace gui = vamor::test::gui;
namespace ho = vamor::test::hostoverlays;
using vamor::test::pumpMessages;
using Server = vamor::test::LoopbackHttpServer;

bool showsQuickStart (juce::Component& editor)
{
    const auto at = ho::startKeyFillPixel();
    const auto pixel = gui::capture (editor, { at.x, at.y, 1, 1 });
    return pixel.isValid() && ho::isStartKeyFill (pixel.getPixelAt (0, 0));
}
} // namespace

TEST (Vst3Overlays, TheFirstWindowShowsTheQuickStartAndClosingLeavesNothing)
{
    gui::clearXErrors();
    Server silent;
    ho::serveSilently (silent);
    ASSERT_TRUE (ho::readSettingOnDisk ("quickStartSeen").isVoid()) << "a fresh settings file";

    const auto windowsBefore = gui::x11::viewableWindowCount();
    auto plugin = std::make_unique<HostedPlugin>();
    ASSERT_TRUE (*plugin && plugin->prepare());
    auto editor = std::unique_ptr<juce::AudioProcessorEditor> ((*plugin)->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    auto window = std::make_unique<gui::TestWindow> (*editor);
    ASSERT_TRUE (window->isReady());
    // The module's own framework sets its X error handler when it opens its display.
    gui::x11::installErrorRecorder();

    // The quick start shows over the panel, and the daily check waits on the silent server.
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&] { return showsQuickStart (*editor); }));
    gui::saveScreenshot (gui::capture (*editor), "overlays", "host-vst3-first-open-100");
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [] { return (bool) ho::readSettingOnDisk ("quickStartSeen"); }));
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&] { return silent.requests().size() == 1; }));

    // The host closes the window with the quick start open, then the instance:
    // neither waits for the check, and no window of the module stays.
    ho::HoldUpWatch watch;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    window.reset();
    editor.reset();
    plugin.reset();
    const auto closeWithCheckMs = juce::Time::getMillisecondCounterHiRes() - started;
    const auto heldUpMs = watch.stop();
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&] { return gui::x11::viewableWindowCount() == windowsBefore; }))
        << gui::x11::viewableWindowCount() << " windows, " << windowsBefore << " before";

    // The next window opens without it.
    plugin = std::make_unique<HostedPlugin>();
    ASSERT_TRUE (*plugin && plugin->prepare());
    editor.reset ((*plugin)->createEditorIfNeeded());
    window = std::make_unique<gui::TestWindow> (*editor);
    ASSERT_TRUE (window->isReady());
    gui::x11::installErrorRecorder();
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&]
    {
        const auto pixel = gui::capture (*editor, { 480, 170, 1, 1 });
        return pixel.isValid() && pixel.getPixelAt (0, 0) != juce::Colours::black;
    }));
    // Nothing to wait for: the quick start would show within a turn of the loop.
    EXPECT_FALSE (pumpMessages (1500, [&] { return showsQuickStart (*editor); }));
    gui::saveScreenshot (gui::capture (*editor), "overlays", "host-vst3-second-open-100");
    const auto startedAgain = juce::Time::getMillisecondCounterHiRes();
    window.reset();
    editor.reset();
    plugin.reset();
    ho::expectClosingDidNotWaitForTheCheck (closeWithCheckMs, heldUpMs, juce::Time::getMillisecondCounterHiRes() - startedAgain);

    gui::expectNoXErrors();
}
