#include "tests/host/editor/ModuleEditorSupport.h"
#include "tests/host/state/Vst3StateBlock.h"
#include "tests/host/vst3/HostedPlugin.h"
#include "tests/support/RealTimeLoop.h"
#include "tests/support/gui/GuiHarness.h"

#include "core/VamorProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

// The product window of the built VST3 module, opened by JUCE's VST3 hosting
// in a real window: its size from the state, a host resize, and a click on a
// key while audio runs.
namespace
{
namespace gui = vamor::test::gui;
namespace me = vamor::test::moduleeditor;
using vamor::test::pumpMessages;
using vamor::test::RealTimeLoop;

// The host keeps the module's state block inside a state of its own.
void setUiSize (HostedPlugin& plugin, double scale)
{
    juce::MemoryBlock hostState;
    plugin->getStateInformation (hostState);
    const auto block = statehost::pluginBlock (hostState);
    const auto changed = statehost::withPluginBlock (hostState, me::withUiSize (block.getData(), block.getSize(), scale));
    ASSERT_GT (changed.getSize(), 0u);
    plugin->setStateInformation (changed.getData(), (int) changed.getSize());
}

double storedUiSize (HostedPlugin& plugin)
{
    juce::MemoryBlock hostState;
    plugin->getStateInformation (hostState);
    const auto block = statehost::pluginBlock (hostState);
    return me::uiSizeOf (block.getData(), block.getSize());
}

class Vst3Editor : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (plugin && plugin.prepare()); }
    void TearDown() override { gui::parkPointer(); }

    std::unique_ptr<juce::AudioProcessorEditor> openEditor()
    {
        return std::unique_ptr<juce::AudioProcessorEditor> (plugin->createEditorIfNeeded());
    }

    HostedPlugin plugin;
};

class Vst3EditorAtScale : public Vst3Editor,
                          public ::testing::WithParamInterface<float>
{
};

TEST_P (Vst3EditorAtScale, OpensAtTheSizeItsStateStores)
{
    const auto scale = GetParam();
    setUiSize (plugin, scale);
    auto editor = openEditor();
    ASSERT_NE (editor, nullptr);
    auto window = std::make_unique<gui::TestWindow> (*editor);
    ASSERT_TRUE (window->isReady());

    const juce::Point<int> expected (juce::roundToInt (960.0f * scale), juce::roundToInt (340.0f * scale));
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&] { return editor->getWidth() == expected.x && editor->getHeight() == expected.y; }))
        << editor->getWidth() << " x " << editor->getHeight();

    // The plug-in's own window shows in the host's: its pixels, not the host's black.
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&]
    {
        const auto pixel = gui::capture (*editor, { expected.x / 2, expected.y / 2, 1, 1 });
        return pixel.isValid() && pixel.getPixelAt (0, 0) != juce::Colours::black;
    }));
    gui::saveScreenshot (gui::capture (*editor), {}, "editor_vst3_" + juce::String (juce::roundToInt (scale * 100.0f)));
    window.reset();
    editor.reset();
    EXPECT_FLOAT_EQ ((float) storedUiSize (plugin), scale) << "opening stores no other size";
}

INSTANTIATE_TEST_SUITE_P (Scales, Vst3EditorAtScale, ::testing::Values (0.75f, 1.0f, 2.0f),
                          me::percentName);

TEST_F (Vst3Editor, OpensAtOneHundredPercentAndStoresAHostResize)
{
    auto editor = openEditor();
    ASSERT_NE (editor, nullptr);
    gui::TestWindow window (*editor);
    ASSERT_TRUE (window.isReady());
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&] { return editor->getWidth() == 960 && editor->getHeight() == 340; }));
    EXPECT_TRUE (std::isnan (storedUiSize (plugin)) || storedUiSize (plugin) == 0.0);

    editor->setSize (1200, 425);
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&] { return storedUiSize (plugin) == 1.25; })) << storedUiSize (plugin);
    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 425);
}

TEST_F (Vst3Editor, AClickedPresetStepLandsWhenTheWindowClosesAtOnce)
{
    // The preset after "Init", as an instance of our own finds it.
    VamorProcessor reference;
    const auto next = reference.platform->browseOrder (1);
    ASSERT_TRUE (next.has_value());

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, RealTimeLoop::blockFrames);
    RealTimeLoop audio ([&] (const juce::AudioBuffer<float>& input, int)
    {
        buffer.makeCopyOf (input, true);
        plugin->processBlock (buffer, midi);
        return buffer.getMagnitude (0, RealTimeLoop::blockFrames);
    });

    auto editor = openEditor();
    ASSERT_NE (editor, nullptr);
    auto window = std::make_unique<gui::TestWindow> (*editor);
    ASSERT_TRUE (window->isReady());
    // Shown: the plug-in's pixels where the host's window is black.
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&] { return me::showsThePanelPixel (gui::capture (*editor, me::panelPixel())); }));
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&] { return audio.blocks() > 20; }));
    ASSERT_FALSE (audio.quietAfter (0));

    // A real click as the X server delivers it to the plug-in's own window.
    const auto key = editor->localPointToGlobal (me::nextKeyCentre).roundToInt();
    const auto clickedAt = audio.blocks();
    ASSERT_TRUE (gui::x11::fakeClick (key.x, key.y));

    // As soon as the plug-in took the click (its fader mutes the output), the host closes the window.
    const auto landed = [&]
    {
        for (const auto& value : next->values)
        {
            auto* hosted = vamor::tools::findParameter (*plugin, value.name.toString());
            auto* ours = reference.parameters.getParameter (value.name.toString());
            if (hosted == nullptr || ours == nullptr
                || std::abs (hosted->getValue() - ours->convertTo0to1 ((float) value.value)) > 1.0e-4f)
                return false;
        }
        return true;
    };
    ASSERT_TRUE (pumpMessages (me::clickLandsMs, [&] { return audio.quietAfter (clickedAt) || landed(); }));
    window.reset();
    editor.reset();

    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, landed)) << "the preset after Init: " << next->name;
}
} // namespace
