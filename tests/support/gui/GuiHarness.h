#pragma once

#include "tests/support/JuceTestEnvironment.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/gui/XServer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

// Real windows for GUI tests. Including this header gives the test program:
// - JUCE once per program, and an X server made usable without a window
//   manager (atoms interned before JUCE opens its display, X errors recorded
//   in xErrors() instead of ending the process, the real pointer parked in the
//   screen's far corner: keep windows away from it);
// - TestWindow: any component on the desktop at a scale (0.75, 1, 2...), shown,
//   mapped and focused before the constructor returns (check isReady());
// - input through the window's peer in the target component's own logical
//   coordinates: mouseMove/Down/Up, click, doubleClick, drag, wheel, pressKey,
//   typeText (keys go to the focused component, as the peer routes them);
// - pumpMessages (deadlineMs, condition) to wait for what the input causes;
// - topmostModal/MenuWindow/AlertWindow, waitForAlert/Menu, waitForNoAlert/Menu
//   and pickMenuItem: popup menus and alerts are windows of their own, and
//   input goes through their peers too;
// - capture(): the screen where a window lies, read back from the X server
//   with every window over it (a menu, an alert, a tip), as a user sees it;
//   pixelAt() for pixel checks, saveScreenshot() into
//   <build dir>/screenshots/<subfolder>/<name>.png for review.
namespace vamor::test::gui
{
inline const bool xServerPrepared = x11::prepareServer();

class GuiTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override;
};

// Registered after the JUCE environment (this header includes its header
// first), so JUCE is up when this one runs.
inline ::testing::Environment* const guiTestEnvironment =
    ::testing::AddGlobalTestEnvironment (new GuiTestEnvironment());

std::vector<x11::ErrorRecord> xErrors();
void clearXErrors();

class TestWindow
{
public:
    // Puts `content` in a window of its own at `topLeft` on the screen, inside
    // a holder that shows it through juce::AffineTransform::scale (scale), as a
    // scaled editor is shown. Waits (up to 20 s) until the window shows, has a
    // peer, is mapped and has the keyboard focus.
    explicit TestWindow (juce::Component& content, float scale = 1.0f, juce::Point<int> topLeft = { 40, 40 });
    ~TestWindow();

    bool isReady() const;
    float getScale() const noexcept { return scale; }
    juce::Component& getHolder() noexcept { return *holder; }
    juce::ComponentPeer* getPeer() const { return holder->getPeer(); }

private:
    juce::Component& content;
    const float scale;
    const juce::AffineTransform previousTransform;
    std::unique_ptr<juce::Component> holder;

    JUCE_DECLARE_NON_COPYABLE (TestWindow)
};

// Mouse input. `at` is in the target's own logical coordinates (the centre
// when left out); `mods` carry the buttons held and the keyboard modifiers.
// Each event gets a later time than the one before; a click starts later than
// the double-click interval after the previous press, so it stays single.
void mouseMove (juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods = {});
void mouseDown (juce::Component& target, juce::Point<float> at,
                juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);
// Releases every button; `keys` are the keyboard modifiers still held.
void mouseUp (juce::Component& target, juce::Point<float> at, juce::ModifierKeys keys = {});
void click (juce::Component& target, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);
void click (juce::Component& target, juce::Point<float> at,
            juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);
void doubleClick (juce::Component& target, juce::Point<float> at,
                  juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);
// Press at `from`, `steps` moves along the line, release at `to`.
void drag (juce::Component& target, juce::Point<float> from, juce::Point<float> to, int steps = 8,
           juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);
// `reversed`: the system reports natural ("reversed") scrolling.
void wheel (juce::Component& target, juce::Point<float> at, float deltaY, float deltaX = 0.0f,
            juce::ModifierKeys keys = {}, bool reversed = false);

// Hovers with the real pointer: moves the X server's pointer onto the point and
// sends the move through the peer. Menus and tooltips also follow the real
// pointer between events (a menu keeps its row highlighted and opens submenus,
// a tip shows where the pointer is, tooltip texts read it). parkPointer puts it
// back in the far corner, away from test windows: park it before the next test.
void hover (juce::Component& target, juce::Point<float> at);
void parkPointer();

// Keys through the peer of the focused component (or of the topmost modal, or
// the last TestWindow when nothing has focus). Returns whether it was used.
bool pressKey (const juce::KeyPress& key);
void typeText (const juce::String& text);

// Desktop windows other than ours, topmost first; null when there is none.
juce::Component* topmostModal();
juce::Component* topmostMenuWindow();
juce::AlertWindow* topmostAlertWindow();
// Waits up to deadlineMs for an alert window and returns the topmost one, null
// when none showed. With `other`, for one other than that (the question that
// follows another, which may be gone by then).
juce::AlertWindow* waitForAlert (int deadlineMs = vamor::test::conditionDeadlineMs, const juce::Component* other = nullptr);
// Waits up to deadlineMs until no alert window shows; false when one still does.
bool waitForNoAlert (int deadlineMs = vamor::test::conditionDeadlineMs);
// The same for popup menus: with `other`, for a submenu over that menu.
juce::Component* waitForMenu (int deadlineMs = vamor::test::conditionDeadlineMs, const juce::Component* other = nullptr);
bool waitForNoMenu (int deadlineMs = vamor::test::conditionDeadlineMs);
// An alert's text as its accessible label carries it: title, ". ", message.
juce::String alertText (juce::AlertWindow& alert);
// The alert's buttons, left to right, joined with "|".
juce::String alertButtons (juce::AlertWindow& alert);
// The first button inside parent, at any depth, with this text; null when none has it.
juce::Button* buttonWithText (juce::Component& parent, const juce::String& text);

// The item of an open menu window with this text (by the menu's accessibility
// titles), disabled rows included, or null.
juce::Component* findMenuItem (juce::Component& menuWindow, const juce::String& text);
// Waits for a menu window, then moves onto the item and clicks it through the
// menu window's peer once the menu accepts clicks (JUCE ignores a release in
// the first 250 ms of a menu). Returns false when no such item showed up.
bool pickMenuItem (const juce::String& text, int deadlineMs = vamor::test::conditionDeadlineMs);

// What the screen shows where the window holding `c` lies, read back from the
// X server once every pending repaint of every window there has reached it:
// windows over it (an alert, a menu, a tip) show as they cover it. Window
// pixels: logical coordinates times the display scale (1 on Xvfb).
juce::Image capture (juce::Component& c);
// The same for a part of that window alone (window pixels), for a check that
// reads only there: reading the whole window back is slow on a busy machine.
juce::Image capture (juce::Component& c, juce::Rectangle<int> windowPixels);
// The same over the union of the windows holding these components (a menu
// with its tip, an alert over the editor); pixels from the union's top left.
juce::Image capture (std::initializer_list<juce::Component*> components);
// A rectangle of the screen in pixels as it shows now, without waiting for
// paints: the one reader behind the others.
juce::Image captureScreen (juce::Rectangle<int> screenPixels);
// The screen where a window JUCE did not make (a host's) lies, its children and
// any window over it included; null while the window is not shown.
juce::Image captureNativeWindow (unsigned long window);
// The same for a part of that window alone (window pixels).
juce::Image captureNativeWindow (unsigned long window, juce::Rectangle<int> windowPixels);
// Where a point in `c`'s logical coordinates lands in its window's pixels.
juce::Point<int> windowPixelOf (juce::Component& c, juce::Point<float> at);
juce::Colour pixelAt (const juce::Image& shot, juce::Point<int> windowPixel);
// Writes <build dir>/screenshots/<subfolder>/<name>.png; returns the file.
juce::File saveScreenshot (const juce::Image& shot, const juce::String& subfolder, const juce::String& name);
} // namespace vamor::test::gui
