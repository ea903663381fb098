// Both plug-in modules in one process, each with its own copy of the settings
// code and of every static, beside this program's own copy: changes from all
// three reach the one file, and none undoes another's. The modules change the
// recent list when a preset key of their window is clicked (as the X server
// delivers it to their own windows); this program counts up meanwhile.

#include "tests/host/clap/ClapTestHost.h"
#include "tests/host/clap/X11TestWindow.h"
#include "tests/host/editor/ModuleEditorSupport.h"
#include "tests/support/gui/GuiHarness.h"

#include "core/presets/FactoryPresets.h"
#include "core/presets/PresetStore.h"
#include "core/settings/SharedSettings.h"
#include "tools/render/PluginLoader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
namespace gui = vamor::test::gui;
namespace me = vamor::test::moduleeditor;
using namespace vamor::test;

juce::String factoryKey (size_t index)
{
    return corvane::presetKey (false, corvane::orderedFactoryPresets()[index].name);
}
} // namespace

TEST (SettingsModules, BothModulesAndAnotherCopyInOneProcessKeepEachOthersChanges)
{
    // No quick start over the windows' keys.
    kest::settings::write (kest::settings::keys::quickStartSeen, true);
    ASSERT_TRUE (kest::settings::flush (vamor::test::conditionDeadlineMs));

    // The CLAP module through the test host, in a plain window at the screen's top left.
    ClapModule clapModule (VAMOR_CLAP_PATH);
    ASSERT_TRUE (clapModule.isLoaded());
    TestHost clap;
    ASSERT_NE (clap.createPlugin (clapModule), nullptr);
    const auto* view = clap.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    X11TestWindow clapWindow (960, 340);
    ASSERT_TRUE (view->create (clap.plugin(), CLAP_WINDOW_API_X11, false));
    clap_window_t parent { CLAP_WINDOW_API_X11, {} };
    parent.x11 = clapWindow.getWindow();
    ASSERT_TRUE (view->set_parent (clap.plugin(), &parent));
    ASSERT_TRUE (view->show (clap.plugin()));

    // The VST3 module through the framework's hosting, in a window below it.
    juce::String error;
    auto vst3 = vamor::tools::loadVst3 (juce::File (VAMOR_VST3_PATH), 48000.0, 512, error);
    ASSERT_NE (vst3, nullptr) << error;
    std::unique_ptr<juce::AudioProcessorEditor> vst3Editor (vst3->createEditorIfNeeded());
    ASSERT_NE (vst3Editor, nullptr);
    gui::TestWindow vst3Window (*vst3Editor, 1.0f, { 0, 600 });
    ASSERT_TRUE (vst3Window.isReady());

    const auto pumpUntil = [&] (const std::function<bool()>& condition, int deadlineMs = vamor::test::conditionDeadlineMs)
    {
        return clap.pumpUntil (deadlineMs, [&]
        {
            pumpMessages (1, [] { return false; });
            return condition();
        });
    };
    ASSERT_TRUE (pumpUntil ([&] { return me::showsThePanelPixel (gui::capture (*vst3Editor, me::panelPixel())); }));
    ASSERT_TRUE (pumpUntil ([&] { return me::showsThePanelPixel (gui::captureNativeWindow (clapWindow.getWindow(), me::panelPixel())); }));

    constexpr int counts = 300;
    std::atomic<bool> counted { false };
    std::thread counter ([&]
    {
        for (int i = 0; i < counts; ++i)
            kest::settings::update ([] (juce::PropertySet& s) { s.setValue ("count", s.getIntValue ("count") + 1); });
        counted = true;
    });

    // The VST3 window steps forward from "Init", the CLAP window back (wrapping to the last preset).
    const auto last = corvane::orderedFactoryPresets().size() - 1;
    const auto vst3Next = vst3Editor->localPointToGlobal (me::nextKeyCentre).roundToInt();
    const struct
    {
        juce::Point<int> key;
        juce::StringArray recentAfter;
    } clicks[] = {
        { vst3Next, { factoryKey (1) } },
        { me::previousKeyCentre.roundToInt(), { factoryKey (last), factoryKey (1) } },
        { vst3Next, { factoryKey (2), factoryKey (last), factoryKey (1) } },
        { me::previousKeyCentre.roundToInt(), { factoryKey (last - 1), factoryKey (2), factoryKey (last), factoryKey (1) } },
    };
    bool allLanded = true;
    for (const auto& c : clicks)
    {
        allLanded = allLanded && gui::x11::fakeClick (c.key.x, c.key.y)
                    && pumpUntil ([&] { return corvane::readRecentPresets() == c.recentAfter; }, me::clickLandsMs);
        EXPECT_TRUE (allLanded) << "after a click at " << c.key.toString() << " the recent list is "
                                << corvane::readRecentPresets().joinIntoString (", ") << ", not " << c.recentAfter.joinIntoString (", ");
    }
    counter.join();
    gui::x11::parkPointer();

    EXPECT_EQ (kest::settings::readText ("count"), juce::String (counts)) << "the modules' changes kept this copy's";
    view->destroy (clap.plugin());
    clap.destroyPlugin();
}
