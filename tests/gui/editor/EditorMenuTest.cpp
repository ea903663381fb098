/*
 * Tests the control menu an editor builds for each parameter, and that menu in a real window. The
 * rows are flattened into one-line strings and compared with expected lists, the MIDI rows are
 * checked against the learn map, and each row's action is run to see the value it sets, the
 * gestures it sends and the undo steps it leaves. A second fixture opens the editor in a window at
 * three UI scales and right-clicks controls through the peer. It then checks where the menu opens,
 * the typed-value box, the tooltip and the contrast of the help row in captured pixels.
 */
#include "tests/gui/editor/EditorTestSupport.h"

#include "editor/ControlHelpTexts.h"
#include "editor/VamorPanelControl.h"
#include "tests/support/Contrast.h"

#include <gtest/gtest.h>

#include <algorithm>

// The control menu's rows, and the menu and tooltips in a real window.
namespace
{
using namespace vamor::test::editor;
using vamor::test::pumpMessages;

// A row as one line: text, right-hand text and flags, e.g. "GATE||et" (enabled, ticked).
juce::String describe (const Row& row)
{
    // Separators and headers carry no flags, and "---" also serves as the marker that the MIDI-row
    // helper below splits on.
    if (row.separator)
        return "---";
    if (row.header)
        return "[" + row.text + "]";
    // Flags come in the order e then t, so a disabled, unticked row ends in "||", and a value row
    // reads e.g. "Default (1.5)|Dbl-click|e".
    return row.text + "|" + row.right + "|" + (row.enabled ? "e" : "") + (row.ticked ? "t" : "");
}

// One line per row in menu order, so comparing arrays checks the order of the rows as well as
// their text.
juce::StringArray describe (const std::vector<Row>& rows)
{
    juce::StringArray lines;
    for (const auto& row : rows)
        lines.add (describe (row));
    return lines;
}

// Each literal converts to juce::String, so a list can mix plain strings with built ones such as
// help ("mode").
juce::StringArray lines (std::initializer_list<juce::String> texts)
{
    juce::StringArray all;
    for (const auto& text : texts)
        all.add (text);
    return all;
}

class ControlMenu : public ::testing::Test
{
protected:
    VamorProcessor processor;
    // Initialised after processor because members are built in declaration order; putting this
    // field above processor would open the editor on an unbuilt object.
    std::unique_ptr<VamorEditor> editor = openEditor (processor);
    MidiLearnMap& learn = processor.platform->midiLearn();

    // Builds a fresh menu on every call, so the rows reflect the processor and learn state at the
    // moment of the call.
    juce::StringArray rows (const char* id) { return describe (rowsOf (editor->buildControlMenu (id))); }
};

TEST_F (ControlMenu, RowsFollowTheParametersType)
{
    setPlainValue (processor, "mode", 2.0f);
    setPlainValue (processor, "bypass", 1.0f);

    const auto help = [] (const char* id) { return corvane::ui::controlHelpText (id) + "||"; };
    // Made with fromUTF8 so the multi-byte sequence becomes one character rather than several
    // Latin-1 ones.
    const auto ellipsis = juce::String::fromUTF8 ("Type a value\xe2\x80\xa6||e");

    // Choices with the current one ticked and no default; "Off"/"On"; default and typed value.
    EXPECT_EQ (rows ("mode"), lines ({ "[Mode]", "SLAM||e", "EXPAND||e", "GATE||et", "---", "MIDI learn||e", "---", help ("mode") }));
    EXPECT_EQ (rows ("bypass"), lines ({ "[Bypass]", "Off||e", "On||et", "---", "MIDI learn||e", "---", help ("bypass") }));
    EXPECT_EQ (rows ("amount"), lines ({ "[Amount]", "Default (1.5)|Dbl-click|e", ellipsis, "---", "MIDI learn||e", "---", help ("amount") }));
    // The expected default text comes from the parameter's own getText at its default value, so
    // the test does not hard-code release's default.
    EXPECT_EQ (rows ("release"), lines ({ "[Release]", "Default (" + processor.parameters.getParameter ("release")->getText (processor.parameters.getParameter ("release")->getDefaultValue(), 24) + ")|Dbl-click|e", ellipsis, "---", "MIDI learn||e", "---", help ("release") }));

    // The help row is text only: disabled, with nothing to run.
    const auto modeRows = rowsOf (editor->buildControlMenu ("mode"));
    EXPECT_FALSE (modeRows.back().enabled);
    EXPECT_EQ (modeRows.back().action, nullptr);

    // No such parameter: nothing.
    EXPECT_EQ (editor->buildControlMenu ("clip").getNumItems(), 0);
    // An empty id likewise yields a menu with no items.
    EXPECT_EQ (editor->buildControlMenu ("").getNumItems(), 0);
}

TEST_F (ControlMenu, MidiRowsShowTheBindingAndTheArmedTarget)
{
    // Controller 7 bound to "mix" through the audio thread's capture, as a learned binding is.
    learn.armLearn ("mix");
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 64), 0);
    learn.captureMidi (midi);
    // The armed target takes the controller number of the captured event; the assert stops here if
    // no binding formed.
    ASSERT_EQ (learn.ccForParameter ("mix"), 7);

    const auto midiRows = [this] (const char* id)
    {
        auto all = rows (id);
        // Drops everything up to and including the first separator; if that separator is at index
        // 3, indices 0 to 3 go.
        all.removeRange (0, all.indexOf ("---") + 1);
        // Removes from the second separator to the end; 100 is a count past the end, which
        // removeRange cuts to the array's size.
        all.removeRange (all.indexOf ("---"), 100);
        return all;
    };

    EXPECT_EQ (midiRows ("mix"), lines ({ "MIDI learn (now CC 7)||e", "Clear MIDI (CC 7)||e" }));

    // Arming again while bound turns the first row into Cancel and keeps the Clear row.
    learn.armLearn ("mix");
    EXPECT_EQ (midiRows ("mix"), lines ({ "Cancel MIDI learn||e", "Clear MIDI (CC 7)||e" }));
    EXPECT_EQ (midiRows ("output"), lines ({ "MIDI learn||e" })) << "another parameter is not armed";

    // The rows act on the map.
    const auto menu = rowsOf (editor->buildControlMenu ("mix"));
    findRow (menu, "Cancel MIDI learn")->action();
    EXPECT_EQ (learn.learnTargetIndex(), -1);
    findRow (menu, "Clear MIDI (CC 7)")->action();
    EXPECT_EQ (learn.ccForParameter ("mix"), -1);
    // A menu built after the clear; its learn row arms the other parameter.
    findRow (rowsOf (editor->buildControlMenu ("output")), "MIDI learn")->action();
    EXPECT_EQ (learn.learnTargetId(), "output");
}

TEST_F (ControlMenu, EachValueRowIsOneGestureAndOneUndoStep)
{
    // Attached before any row runs, so the log holds only what the rows send.
    GestureLog log (processor);

    findRow (rowsOf (editor->buildControlMenu ("mode")), "EXPAND")->action();
    EXPECT_EQ (plainValue (processor, "mode"), 1.0f);
    EXPECT_EQ (log.of ("mode"), "bve");

    findRow (rowsOf (editor->buildControlMenu ("hfdet")), "On")->action();
    EXPECT_EQ (plainValue (processor, "hfdet"), 1.0f);
    EXPECT_EQ (log.of ("hfdet"), "bve");

    // Undo takes back one row at a time.
    processor.platform->undo();
    // The first undo takes back only the later hfdet row; mode keeps EXPAND.
    EXPECT_EQ (plainValue (processor, "hfdet"), 0.0f);
    EXPECT_EQ (plainValue (processor, "mode"), 1.0f);
    processor.platform->undo();
    EXPECT_EQ (plainValue (processor, "mode"), 0.0f);

    setPlainValue (processor, "amount", 6.0f);
    // Emptied after the setup write so only the Default row's gesture is compared.
    log.clear();
    findRow (rowsOf (editor->buildControlMenu ("amount")), "Default (1.5)")->action();
    EXPECT_FLOAT_EQ (plainValue (processor, "amount"), 1.5f);
    EXPECT_EQ (log.of ("amount"), "bve");
}

//==============================================================================
class ControlMenuWindow : public ::testing::TestWithParam<float>
{
protected:
    void SetUp() override
    {
        gui::clearXErrors();
        // Set before the editor opens, so the editor and its window start at the parameter's
        // scale.
        processor.platform->setUiScale (GetParam());
        editor = openEditor (processor);
        window = std::make_unique<gui::TestWindow> (*editor);
    }

    void TearDown() override { endWindowTest (&window, &editor); }

    // A right click on the control as the user makes it: the real pointer on it, the press through the peer.
    juce::Component* rightClick (juce::Component& control)
    {
        gui::hover (control, centreOf (control));
        gui::mouseDown (control, centreOf (control), juce::ModifierKeys::rightButtonModifier);
        gui::mouseUp (control, centreOf (control));
        // Null when no menu shows up; every caller asserts on it.
        return gui::waitForMenu();
    }

    VamorProcessor processor;
    std::unique_ptr<VamorEditor> editor;
    std::unique_ptr<gui::TestWindow> window;
};

TEST_P (ControlMenuWindow, ARightClickOnALampOpensItsMenuAtThePointer)
{
    ASSERT_TRUE (window->isReady());
    auto* lamp = editor->getPanel().findControl ("mode", 1);
    ASSERT_NE (lamp, nullptr);
    GestureLog log (processor);

    auto* menu = rightClick (*lamp);
    ASSERT_NE (menu, nullptr);
    EXPECT_NE (gui::findMenuItem (*menu, "EXPAND"), nullptr);
    EXPECT_NE (gui::findMenuItem (*menu, "MIDI learn"), nullptr);

    // The menu opens where the pointer is, scaled with the window.
    const auto pointer = lamp->localPointToGlobal (centreOf (*lamp)).roundToInt();
    // The menu's left edge may sit up to 24 screen pixels either side of the pointer.
    EXPECT_LE (std::abs (menu->getScreenX() - pointer.x), 24);
    auto* row = gui::findMenuItem (*menu, "SLAM");
    ASSERT_NE (row, nullptr);
    // 21 pixels at scale 1, so about 42 at 2.0 and 15.75 at 0.75, each within 1.5.
    EXPECT_NEAR ((float) row->getScreenBounds().getHeight(), 21.0f * GetParam(), 1.5f);

    gui::saveScreenshot (gui::capture ({ editor.get(), menu }), "editor", "control-menu-" + percentOf (GetParam()));

    ASSERT_TRUE (gui::pickMenuItem ("GATE"));
    // The pick reaches the parameter through the message loop, so the test pumps until mode is 2,
    // GATE's index.
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [this] { return plainValue (processor, "mode") == 2.0f; }));
    EXPECT_EQ (log.of ("mode"), "bve");
}

TEST_P (ControlMenuWindow, TypeAValueOpensTheBoxOverTheKnob)
{
    ASSERT_TRUE (window->isReady());
    auto* knob = editor->getPanel().findControl ("amount");
    ASSERT_NE (knob, nullptr);
    ASSERT_NE (rightClick (*knob), nullptr);
    ASSERT_TRUE (gui::pickMenuItem (juce::String::fromUTF8 ("Type a value\xe2\x80\xa6")));

    auto& panel = editor->getPanel();
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&panel] { return panel.getValueEditor() != nullptr; }));
    auto* box = panel.getValueEditor();
    EXPECT_TRUE (box->isShowing());
    // The box's centre must lie inside the knob's bounds, both in the panel's coordinates.
    EXPECT_TRUE (knob->getBounds().contains (box->getBounds().getCentre()));
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [box] { return box->hasKeyboardFocus (false); }));

    gui::typeText ("4.5");
    gui::pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    // Return commits the typed text; the test waits for the parsed 4.5 to reach the parameter.
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [this] { return plainValue (processor, "amount") == 4.5f; }));
}

TEST_P (ControlMenuWindow, AControlsTooltipIsItsHelpLine)
{
    ASSERT_TRUE (window->isReady());
    ASSERT_NE (editor->getTooltipWindow(), nullptr);
    auto* knob = editor->getPanel().findControl ("mix");
    ASSERT_NE (knob, nullptr);

    gui::hover (*knob, centreOf (*knob));
    auto* tip = editor->getTooltipWindow();
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [tip] { return tip->isShowing(); }));
    EXPECT_EQ (tip->getTipFor (*knob), corvane::ui::controlHelpText ("mix"));
    // The tip grows with the window, as the text on the panel does.
    EXPECT_NEAR ((float) tip->getScreenBounds().getHeight(), (float) tip->getHeight() * GetParam(), 2.0f);
    gui::saveScreenshot (gui::capture (*editor), "editor", "tooltip-" + percentOf (GetParam()));

    // Tooltips off: the window goes.
    editor->setTooltipsEnabled (false);
    // With tooltips off the editor holds no tooltip window; turning them on again creates one.
    EXPECT_EQ (editor->getTooltipWindow(), nullptr);
    editor->setTooltipsEnabled (true);
    EXPECT_NE (editor->getTooltipWindow(), nullptr);
}

TEST_P (ControlMenuWindow, TheHelpRowReadsClearlyOnTheMenu)
{
    ASSERT_TRUE (window->isReady());
    auto* knob = editor->getPanel().findControl ("release");
    ASSERT_NE (knob, nullptr);
    auto* menu = rightClick (*knob);
    ASSERT_NE (menu, nullptr);
    auto* help = gui::findMenuItem (*menu, corvane::ui::controlHelpText ("release"));
    ASSERT_NE (help, nullptr);
    gui::saveScreenshot (gui::capture ({ editor.get(), menu }), "editor", "control-menu-help-" + percentOf (GetParam()));

    // Most of the row is its background; its brightest pixel is the text
    // where a stroke covers a whole pixel.
    const auto shot = gui::capture (*menu);
    // Maps the row's corners into the capture's pixel grid, so the loops below cover the row at
    // the window's scale.
    const auto topLeft = gui::windowPixelOf (*help, {});
    const auto bottomRight = gui::windowPixelOf (*help, { (float) help->getWidth(), (float) help->getHeight() });
    std::vector<juce::Colour> pixels;
    for (int y = topLeft.y; y < bottomRight.y; ++y)
        for (int x = topLeft.x; x < bottomRight.x; ++x)
            pixels.push_back (gui::pixelAt (shot, { x, y }));
    ASSERT_FALSE (pixels.empty());
    // Pixels are sorted by luminance so the median and the brightest can be taken by index.
    std::sort (pixels.begin(), pixels.end(), [] (auto a, auto b) { return vamor::test::luminance (a) < vamor::test::luminance (b); });
    // With 1000 pixels, index 500 stands for the background and index 999 for the text.
    const auto background = pixels[pixels.size() / 2], text = pixels.back();
    const auto ratio = vamor::test::contrast (text, background);
    // The failure message prints both colours so a low ratio can be read off directly.
    EXPECT_GE (ratio, vamor::test::readableText) << text.toDisplayString (true) << " on " << background.toDisplayString (true);
}

// Runs each window test once per scale; scaleName names each instance after its scale.
INSTANTIATE_TEST_SUITE_P (Scales, ControlMenuWindow, ::testing::Values (0.75f, 1.0f, 2.0f), scaleName);
} // namespace
