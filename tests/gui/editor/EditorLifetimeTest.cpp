#include "tests/gui/editor/EditorTestSupport.h"

#include "editor/VamorPanelControl.h"

#include <gtest/gtest.h>

#include <utility>

// What closing the window leaves: listen modes off, the default look of the
// editor that is still open, and menus, value boxes and queued changes that
// finish without the window. The sanitizer build runs these too.
namespace
{
using namespace vamor::test::editor;
using vamor::test::pumpMessages;

class EditorLifetime : public ::testing::Test
{
protected:
    void SetUp() override { gui::clearXErrors(); }
    void TearDown() override { endWindowTest(); }
};

TEST_F (EditorLifetime, OpensAndClosesManyTimesOverOneInstance)
{
    // In the sanitizer build the leak check at exit covers every cycle.
    VamorProcessor processor;
    for (const auto scale : { 1.0f, 2.0f, 0.75f, 1.0f, 2.0f, 1.0f, 0.75f, 2.0f, 1.0f, 1.0f })
    {
        processor.platform->setUiScale (scale);
        auto editor = openEditor (processor);
        auto window = std::make_unique<gui::TestWindow> (*editor);
        ASSERT_TRUE (window->isReady());
        editor->getPanel().showValueEditor ("release");
        ASSERT_TRUE (dispatchPending());
        window.reset();
        editor.reset();
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
    }

    // Nothing of the windows is left listening: changes after them touch nothing.
    processor.platform->midiLearn().armLearn ("mix");
    processor.platform->setCurrent ({ "Kick Room", corvane::PresetBank::user, 1 });
    setPlainValue (processor, "amount", 3.0f);
    processor.undoManager.beginNewTransaction();
    ASSERT_TRUE (dispatchPending());
}

TEST_F (EditorLifetime, ClosingSwitchesAListenModeOffInOneGesture)
{
    VamorProcessor processor;
    setPlainValue (processor, "delta", 1.0f);
    auto editor = openEditor (processor);
    GestureLog log (processor);

    editor.reset();
    EXPECT_EQ (plainValue (processor, "delta"), 0.0f);
    EXPECT_EQ (log.of ("delta"), "bve");
    EXPECT_EQ (log.of ("sclisten"), "") << "a mode that is off is not touched";
}

TEST_F (EditorLifetime, TheDefaultLookIsTheOneOfAnEditorStillOpen)
{
    VamorProcessor first, second;
    auto firstEditor = openEditor (first);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &firstEditor->getMenuLook());
    auto secondEditor = openEditor (second);
    auto* secondLook = &secondEditor->getMenuLook();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), secondLook);

    firstEditor.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), secondLook);
    secondEditor.reset();
    EXPECT_NE (dynamic_cast<kest::MenuLook*> (&juce::LookAndFeel::getDefaultLookAndFeel()), secondLook);
    EXPECT_EQ (dynamic_cast<kest::MenuLook*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

TEST_F (EditorLifetime, AMenuStillOpenWhenTheWindowClosesGoesQuietly)
{
    VamorProcessor processor;
    auto editor = openEditor (processor);
    auto window = std::make_unique<gui::TestWindow> (*editor);
    ASSERT_TRUE (window->isReady());

    auto* knob = editor->getPanel().findControl ("amount");
    ASSERT_NE (knob, nullptr);
    gui::hover (*knob, centreOf (*knob));
    gui::mouseDown (*knob, centreOf (*knob), juce::ModifierKeys::rightButtonModifier);
    gui::mouseUp (*knob, centreOf (*knob));
    ASSERT_NE (gui::waitForMenu(), nullptr);

    window.reset();
    editor.reset();
    EXPECT_TRUE (gui::waitForNoMenu());
    EXPECT_FLOAT_EQ (plainValue (processor, "amount"), 1.5f);
}

TEST_F (EditorLifetime, RowsPickedJustBeforeTheWindowClosed)
{
    // A picked row's action runs on a later turn of the message loop, by then
    // perhaps without the window, or without the whole instance.
    auto processor = std::make_unique<VamorProcessor>();
    auto editor = openEditor (*processor);
    setPlainValue (*processor, "amount", 6.0f);

    const auto amountRows = rowsOf (editor->buildControlMenu ("amount"));
    const auto modeRows = rowsOf (editor->buildControlMenu ("mode"));
    editor.reset();

    // Value rows need only the instance: the user's choice lands.
    findRow (amountRows, "Default (1.5)")->action();
    EXPECT_FLOAT_EQ (plainValue (*processor, "amount"), 1.5f);

    // Rows that act through the window do nothing without it.
    findRow (amountRows, juce::String::fromUTF8 ("Type a value\xe2\x80\xa6"))->action();
    findRow (amountRows, "MIDI learn")->action();
    EXPECT_EQ (processor->platform->midiLearn().learnTargetIndex(), -1);

    // Without the instance, nothing at all.
    processor.reset();
    findRow (modeRows, "GATE")->action();
}

TEST_F (EditorLifetime, ClosingWithTheValueBoxOpen)
{
    VamorProcessor processor;
    auto editor = openEditor (processor);
    auto window = std::make_unique<gui::TestWindow> (*editor);
    ASSERT_TRUE (window->isReady());

    editor->getPanel().showValueEditor ("amount");
    auto* box = editor->getPanel().getValueEditor();
    ASSERT_NE (box, nullptr);
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [box] { return box->hasKeyboardFocus (false); }));
    gui::typeText ("9");

    window.reset();
    editor.reset();
    // Whatever the box or the panel posted finds them gone.
    ASSERT_TRUE (dispatchPending());
    EXPECT_FLOAT_EQ (plainValue (processor, "amount"), 1.5f);
}

TEST_F (EditorLifetime, AFadedPresetStepLandsAfterTheWindowClosed)
{
    VamorProcessor processor;
    RealTimeAudio audio (processor);
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&processor] { return processor.platform->isAudioRunning(); }));

    // The next key as the user clicks it: the step waits for the fader to mute
    // the output. An audio thread held up for 100 ms (a busy machine) counts as
    // stopped, and the step then rightly runs at once: such a try is made again,
    // a few times, so that a step that is never faded still fails.
    decltype (std::declval<corvane::Platform&>().browseOrder (1)) next;
    for (int tries = 1;; ++tries)
    {
        ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&processor] { return processor.platform->isAudioRunning(); }));
        auto editor = openEditor (processor);
        auto window = std::make_unique<gui::TestWindow> (*editor);
        ASSERT_TRUE (window->isReady());
        next = processor.platform->browseOrder (1);
        ASSERT_TRUE (next.has_value());
        const auto before = processor.platform->currentName();

        gui::click (editor->getTopBar(), { 435.0f, 19.5f });
        const auto pending = processor.platform->isSwitchPending();
        if (pending || tries == 5)
        {
            EXPECT_TRUE (pending);
            EXPECT_EQ (processor.platform->currentName(), before);
            break;
        }
    }

    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&] { return processor.platform->currentName() == next->name; }))
        << processor.platform->currentName();
    for (const auto& value : next->values)
        EXPECT_NEAR (plainValue (processor, value.name.toString().toRawUTF8()), (float) value.value, 1.0e-4f) << value.name.toString();
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&processor] { return ! processor.platform->isSwitchPending(); }));
    EXPECT_GT (audio.blocks(), 0);
}
} // namespace
