/*
 * Tests the panel's typed-value box at 75, 100 and 200 %: opening it with a ctrl-click or by
 * parameter ID, committing with Return, and the ways it closes without changing the parameter or
 * telling the host. Each test gets a processor, a panel and a window from PanelInWindow, and
 * HostLog records what the host hears. Boxes are held in SafePointers because a closed box is
 * deleted on a later turn of the message loop, so a raw pointer may dangle after the box closes.
 */
#include "PanelTestSupport.h"
#include "core/ParameterIds.h"

#include <gtest/gtest.h>

// The typed-value box: what commits, what closes it without a change, and that
// it goes safely however the panel goes.
using namespace vamor::test::panel;
using vamor::test::pumpMessages;
namespace ids = corvane::ids;

namespace
{
class ValueBox : public PanelInWindow
{
public:

    // Opens the box for a parameter ID and waits until it has keyboard focus, so that typed keys
    // reach it. When no box opens, it returns null without waiting.
    juce::TextEditor* open (const char* id)
    {
        panel.showValueEditor (id);
        auto* box = panel.getValueEditor();
        if (box != nullptr)
            pumpMessages (vamor::test::conditionDeadlineMs, [box] { return box->hasKeyboardFocus (false); });
        return box;
    }

    // The box hears its keys and its focus loss on the message loop, closes,
    // and is deleted on a later turn.
    bool closed (juce::Component::SafePointer<juce::TextEditor> box)
    {
        // Both conditions must hold: the panel has let go of its box, and the SafePointer sees the
        // box deleted.
        return pumpMessages (vamor::test::conditionDeadlineMs, [&] { return panel.getValueEditor() == nullptr && box == nullptr; });
    }

};
} // namespace

TEST_P (ValueBox, CtrlClickOnAKnobOpensItOverTheKnobWithTheValueSelected)
{
    auto& amount = *panel.findControl (ids::amount);
    gui::click (amount, centreOf (amount), juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);

    auto* box = panel.getValueEditor();
    ASSERT_NE (box, nullptr);
    // The expected bounds are the same at every scale in the suite, because they are panel
    // coordinates.
    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (312, 161, 80, 22));
    EXPECT_EQ (box->getText(), "1.5");
    EXPECT_EQ (box->getHighlightedText(), "1.5");
    // Opening the box sends nothing to the host; only a commit does.
    EXPECT_TRUE (host.events.empty());
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [box] { return box->hasKeyboardFocus (false); }));
    gui::saveScreenshot (gui::capture (panel), "panel", "panel_" + percent() + "_valuebox");

    // Ctrl on a lamp is a plain click.
    auto& hf = *panel.findControl (ids::hfdet);
    gui::click (hf, centreOf (hf), juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    // With ctrl, the toggle lamp behaves like a plain click: one gesture carrying one value.
    EXPECT_EQ (host.kinds (ids::hfdet), "bve");
}

TEST_P (ValueBox, ReturnCommitsTheTypedValueInOneGesture)
{
    juce::Component::SafePointer<juce::TextEditor> box (open (ids::output));
    ASSERT_NE (box, nullptr);
    // typeText goes to the focused box, which open waited for.
    gui::typeText ("6.5");
    gui::pressKey (juce::KeyPress (juce::KeyPress::returnKey));

    EXPECT_TRUE (closed (box));
    EXPECT_NEAR (plainValue (processor, ids::output), 6.5f, 1e-4f);
    // The commit reaches the host as a single begin, value and end.
    EXPECT_EQ (host.kinds (ids::output), "bve");

    // Out of range: clamped to the end of the range.
    box = open (ids::output);
    gui::typeText ("99");
    gui::pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (closed (box));
    // 99 is beyond the end of the output range, so it lands on 15.
    EXPECT_FLOAT_EQ (plainValue (processor, ids::output), 15.0f);
}

TEST_P (ValueBox, EscapeFocusLossBlankAndNonNumbersChangeNothing)
{
    // Each case types something and then closes the box in its own way.
    struct Case
    {
        const char* name;
        const char* typed;
        std::function<void (ValueBox&)> finish;
    };
    const Case cases[] = {
        { "escape", "9", [] (ValueBox&) { gui::pressKey (juce::KeyPress (juce::KeyPress::escapeKey)); } },
        { "click elsewhere", "9", [] (ValueBox& t) { gui::click (t.panel, { 480.0f, 20.0f }); } },
        { "spaces", "   ", [] (ValueBox&) { gui::pressKey (juce::KeyPress (juce::KeyPress::returnKey)); } },
        { "nan", "nan", [] (ValueBox&) { gui::pressKey (juce::KeyPress (juce::KeyPress::returnKey)); } },
    };

    for (const auto& c : cases)
    {
        // The value is compared in normalised form, before and after each case.
        const auto before = processor.parameters.getParameter (ids::amount)->getValue();
        // Cleared so that each case's check for no events covers only that case.
        host.clear();
        juce::Component::SafePointer<juce::TextEditor> box (open (ids::amount));
        ASSERT_NE (box, nullptr) << c.name;
        gui::typeText (c.typed);
        c.finish (*this);

        EXPECT_TRUE (closed (box)) << c.name;
        EXPECT_FLOAT_EQ (processor.parameters.getParameter (ids::amount)->getValue(), before) << c.name;
        // Not even an empty begin-end pair reaches the host.
        EXPECT_TRUE (host.events.empty()) << c.name;
    }
}

TEST_P (ValueBox, ASecondBoxReplacesTheFirst)
{
    juce::Component::SafePointer<juce::TextEditor> first (open (ids::amount));
    auto* second = open (ids::mix);
    ASSERT_NE (second, nullptr);
    // Opening the mix box deleted the amount box at once, so its SafePointer is already null.
    EXPECT_EQ (first, nullptr);
    EXPECT_EQ (panel.getValueEditor(), second);
    // The mix box starts with the value and its unit, not just the number.
    EXPECT_EQ (second->getText(), "50 %");

    int boxes = 0;
    // Counts the text editors among the panel's direct children, so a first box left behind would
    // show up as a second one.
    for (auto* child : panel.getChildren())
        boxes += dynamic_cast<juce::TextEditor*> (child) != nullptr ? 1 : 0;
    EXPECT_EQ (boxes, 1);
    EXPECT_TRUE (host.events.empty());

    // Unknown parameters open nothing and leave the open box alone.
    panel.showValueEditor ("nothing");
    EXPECT_EQ (panel.getValueEditor(), second);
}

TEST_P (ValueBox, APanelDeletedWithACloseStillPendingIsNoHarm)
{
    // The panel is owned here so it can be destroyed while the box's deletion is still queued; the
    // second constructor argument is null, where the fixture passes a lambda.
    auto owned = std::make_unique<VamorPanel> (processor, nullptr);
    {
        // A second window holds the owned panel and closes at the end of this block.
        gui::TestWindow own (*owned, GetParam(), { 60, 420 });
        ASSERT_TRUE (own.isReady());
        owned->showValueEditor (ids::mix);
        juce::Component::SafePointer<juce::TextEditor> box (owned->getValueEditor());
        ASSERT_NE (box, nullptr);
        box->onEscapeKey(); // as the key's message runs it
        ASSERT_EQ (owned->getValueEditor(), nullptr);
        ASSERT_NE (box, nullptr); // closed, its deletion still on the way
    }
    // The panel is destroyed after its window, with the close still queued.
    owned.reset();

    // Messages run in order: once this one has run, so has the pending close.
    bool ran = false;
    juce::MessageManager::callAsync ([&ran] { ran = true; });
    // If the queued close touched the deleted panel, it would do so during this pump.
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&] { return ran; }));
}

// Every test runs at the scales 0.75, 1 and 2, named by scaleName.
INSTANTIATE_TEST_SUITE_P (Scales, ValueBox, ::testing::Values (0.75f, 1.0f, 2.0f), gui::scaleName);
