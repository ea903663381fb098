#include "kit/dialogs/KeyboardKeeper.h"

#include "tests/support/MessageLoop.h"
#include "tests/support/gui/GuiHarness.h"
#include "tests/support/gui/ScaledWindowTest.h"

#include <gtest/gtest.h>

// A cover over its siblings in a real window, with the window losing the focus
// to a menu and getting it back as the peer reports it.
namespace
{
namespace gui = vamor::test::gui;
using vamor::test::pumpMessages;

struct Focusable : juce::Component
{
    Focusable() { setWantsKeyboardFocus (true); }
};

struct Scene : juce::Component
{
    Focusable behind, front;
    juce::Component cover;
    juce::TextEditor field;
    kest::KeyboardKeeper keeper { cover, [this] { field.grabKeyboardFocus(); } };

    Scene()
    {
        setWantsKeyboardFocus (true);
        setSize (300, 200);
        for (auto* c : { (juce::Component*) &behind, &cover, (juce::Component*) &front })
        {
            addAndMakeVisible (c);
            c->setBounds (getLocalBounds());
        }
        front.setBounds (0, 0, 20, 20);
        cover.addAndMakeVisible (field);
        field.setBounds (40, 40, 200, 24);
    }
};

class KeyboardKeeperTest : public ::testing::Test
{
protected:
    void SetUp() override { gui::clearXErrors(); }
    void TearDown() override { gui::expectNoXErrors(); }
};

TEST_F (KeyboardKeeperTest, TheWindowGettingTheFocusBackCannotGiveItToAComponentBehindTheCover)
{
    Scene scene;
    gui::TestWindow window (scene);
    ASSERT_TRUE (window.isReady());

    // A click on the component behind, a menu takes the window's focus, the
    // cover opens and takes the keyboard, then the menu's window goes.
    scene.behind.grabKeyboardFocus();
    window.getPeer()->handleFocusLoss();
    scene.field.grabKeyboardFocus();
    window.getPeer()->handleFocusGain();
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&] { return scene.field.hasKeyboardFocus (false); }))
        << "the framework gives it back to the component behind; the keeper takes it";

    // What is in front of the cover, and the parent itself, may have it.
    for (auto* other : { (juce::Component*) &scene.front, (juce::Component*) &scene })
    {
        other->grabKeyboardFocus();
        ASSERT_TRUE (vamor::test::dispatchPendingMessages()) << "the focus callback has run";
        EXPECT_TRUE (other->hasKeyboardFocus (false));
    }
}
} // namespace
