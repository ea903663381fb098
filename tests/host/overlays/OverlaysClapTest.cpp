/*
 * Runs the built CLAP module twice in a fresh settings file, each time with its X11 view parented
 * in a plain test window. The first opening must show the quick start and mark it seen on disk.
 * That view is then closed while the update check waits on a silent server, and the close is
 * timed. The second opening must show the panel without the quick start, and its close gives the
 * baseline the first close is compared with. X errors are collected across both openings.
 */
#include "tests/host/clap/ClapTestHost.h"
#include "tests/host/clap/X11TestWindow.h"
#include "tests/host/overlays/HostOverlaySupport.h"
#include "tests/support/gui/GuiHarness.h"
#include "tests/support/gui/ScaledWindowTest.h"
#include "tests/support/http/LoopbackHttpServer.h"

#include <gtest/gtest.h>

// The built CLAP module in our test host, in a plain X11 window, in a fresh
// settings file.
namespace
{
namespace gui = vamor::test::gui;
namespace ho = vamor::test::hostoverlays;
using namespace vamor::test;
using Server = vamor::test::LoopbackHttpServer;

ClapModule& module()
{
    // Loaded once, on the first call, and shared by every instance of the test.
    static ClapModule m (VAMOR_CLAP_PATH);
    return m;
}

bool showsQuickStart (const X11TestWindow& parent)
{
    const auto at = ho::startKeyFillPixel();
    const auto pixel = gui::captureNativeWindow (parent.getWindow(), { at.x, at.y, 1, 1 });
    return pixel.isValid() && ho::isStartKeyFill (pixel.getPixelAt (0, 0));
}

// One instance with its window in `parent`.
struct Instance
{
    explicit Instance (X11TestWindow& parent)
    {
        EXPECT_NE (host.createPlugin (module()), nullptr);
        view = host.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
        EXPECT_NE (view, nullptr);
        // CLAP's order: the view is created embedded (not floating), then given its parent, then
        // shown.
        EXPECT_TRUE (view->create (host.plugin(), CLAP_WINDOW_API_X11, false));
        clap_window_t window { CLAP_WINDOW_API_X11, {} };
        window.x11 = parent.getWindow();
        EXPECT_TRUE (view->set_parent (host.plugin(), &window));
        EXPECT_TRUE (view->show (host.plugin()));
    }

    void close()
    {
        // The view is destroyed before the plug-in it belongs to.
        view->destroy (host.plugin());
        host.destroyPlugin();
    }

    TestHost host;
    const clap_plugin_gui_t* view = nullptr;
};
} // namespace

TEST (ClapOverlays, TheFirstWindowShowsTheQuickStartAndClosingLeavesNothing)
{
    gui::clearXErrors();
    ASSERT_TRUE (module().isLoaded());
    Server silent;
    ho::serveSilently (silent);
    // A void value means no earlier window has marked the quick start seen.
    ASSERT_TRUE (ho::readSettingOnDisk ("quickStartSeen").isVoid()) << "a fresh settings file";

    const auto windowsBefore = gui::x11::viewableWindowCount();
    auto parent = std::make_unique<X11TestWindow> (1200, 500);
    ASSERT_TRUE (parent->isValid());
    auto instance = std::make_unique<Instance> (*parent);
    // The test window and the module's framework each set an X error handler of their own.
    gui::x11::installErrorRecorder();

    ASSERT_TRUE (instance->host.pumpUntil (vamor::test::conditionDeadlineMs, [&] { return showsQuickStart (*parent); }));
    gui::saveScreenshot (gui::captureNativeWindow (parent->getWindow()), "overlays", "host-clap-first-open-100");
    EXPECT_TRUE (instance->host.pumpUntil (vamor::test::conditionDeadlineMs, [] { return (bool) ho::readSettingOnDisk ("quickStartSeen"); }));
    // One request on the server means the check has started and now waits on it.
    ASSERT_TRUE (instance->host.pumpUntil (vamor::test::conditionDeadlineMs, [&] { return silent.requests().size() == 1; }));

    // Window and instance closed with the quick start open while the check waits.
    ho::HoldUpWatch watch;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    instance->close();
    const auto closeWithCheckMs = juce::Time::getMillisecondCounterHiRes() - started;
    // Stopped only after the close, so its reading covers the whole timed span.
    const auto heldUpMs = watch.stop();
    // No window of the module remains inside the parent once it is closed.
    EXPECT_EQ (parent->countChildren(), 0);
    instance.reset();
    parent.reset();
    EXPECT_TRUE (vamor::test::waitUntil (vamor::test::conditionDeadlineMs, [&] { return gui::x11::viewableWindowCount() == windowsBefore; }))
        << gui::x11::viewableWindowCount() << " windows, " << windowsBefore << " before";

    // The next window opens without it.
    parent = std::make_unique<X11TestWindow> (1200, 500);
    instance = std::make_unique<Instance> (*parent);
    gui::x11::installErrorRecorder();
    ASSERT_TRUE (instance->host.pumpUntil (vamor::test::conditionDeadlineMs, [&]
    {
        // The panel point: black until the module has drawn its panel.
        const auto pixel = gui::captureNativeWindow (parent->getWindow(), { 480, 170, 1, 1 });
        return pixel.isValid() && pixel.getPixelAt (0, 0) != juce::Colours::black;
    }));
    // The quick start is already marked seen on disk, so 1500 ms without its key showing passes.
    EXPECT_FALSE (instance->host.pumpUntil (1500, [&] { return showsQuickStart (*parent); }));
    gui::saveScreenshot (gui::captureNativeWindow (parent->getWindow()), "overlays", "host-clap-second-open-100");
    const auto startedAgain = juce::Time::getMillisecondCounterHiRes();
    instance->close();
    // This close, with no check waiting, is the baseline passed as withoutCheckMs.
    ho::expectClosingDidNotWaitForTheCheck (closeWithCheckMs, heldUpMs, juce::Time::getMillisecondCounterHiRes() - startedAgain);

    // Covers the errors caught by the recorders installed after each opening.
    gui::expectNoXErrors();
}
