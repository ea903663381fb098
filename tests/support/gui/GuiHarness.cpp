#include "tests/support/gui/GuiHarness.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace vamor::test::gui
{
namespace
{
// Holds the content; opaque, so every window pixel is drawn by JUCE.
class Holder : public juce::Component
{
public:
    Holder() { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

// Added over a window while it is captured: once JUCE has painted it, the
// whole window has been drawn with what is current.
class PaintProbe : public juce::Component
{
public:
    PaintProbe()
    {
        setInterceptsMouseClicks (false, false);
        setWantsKeyboardFocus (false);
        setAccessible (false);
    }
    void paint (juce::Graphics&) override { ++paints; }
    int paints = 0;
};

juce::Component::SafePointer<juce::Component> lastHolder;

juce::Image toImage (const x11::Capture& pixels)
{
    juce::Image image (juce::Image::ARGB, pixels.width, pixels.height, true);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            data.setPixelColour (x, y, juce::Colour (pixels.argb[(size_t) y * (size_t) pixels.width + (size_t) x]));
    return image;
}
juce::int64 lastEventTime = 0;
juce::int64 lastPressTime = 0;

juce::int64 nextEventTime (juce::int64 notBefore = 0)
{
    lastEventTime = std::max ({ lastEventTime + 1, notBefore, juce::Time::currentTimeMillis() });
    return lastEventTime;
}

// A press far enough after the previous one that JUCE does not count it into
// a double click.
juce::int64 nextSinglePressTime()
{
    return nextEventTime (lastPressTime + juce::MouseEvent::getDoubleClickTimeout() + 50);
}

unsigned long nativeWindowOf (const juce::ComponentPeer& peer)
{
    return (unsigned long) (juce::pointer_sized_uint) peer.getNativeHandle();
}

struct PeerPoint
{
    juce::ComponentPeer* peer = nullptr;
    juce::Point<float> position;
};

PeerPoint toPeer (juce::Component& target, juce::Point<float> at)
{
    auto* peer = target.getPeer();
    if (peer == nullptr)
    {
        ADD_FAILURE() << "the target component is not in a window";
        return {};
    }
    // Through the screen: a window's own component may be transformed too (a
    // menu scaled with its target component is).
    return { peer, peer->globalToLocal (target.localPointToGlobal (at)) };
}

// The event can delete the window (a menu closes when an item is picked), so
// the peer is checked before each use.
void send (const PeerPoint& p, juce::ModifierKeys mods, juce::int64 time)
{
    if (p.peer == nullptr || ! juce::ComponentPeer::isValidPeer (p.peer))
        return;
    juce::ModifierKeys::currentModifiers = mods;
    p.peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p.position, mods,
                              juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
}

// JUCE takes a press held 300 ms or longer for a drag, by the events' own
// times: the release is stamped a moment after the press, however long this
// thread was held up between the two.
void pressAndRelease (const PeerPoint& p, juce::ModifierKeys mods, juce::int64 pressTime)
{
    lastPressTime = pressTime;
    send (p, mods, pressTime);
    lastEventTime = std::max (lastEventTime, pressTime) + 20;
    send (p, mods.withoutMouseButtons(), lastEventTime);
    juce::ModifierKeys::currentModifiers = {};
}
} // namespace

void GuiTestEnvironment::SetUp()
{
    ASSERT_TRUE (xServerPrepared) << "no X display: GUI tests run under Xvfb";
    // Makes JUCE open its display, which installs JUCE's own error handler.
    juce::Desktop::getInstance().getDisplays();
    x11::installErrorRecorder();
}

std::vector<x11::ErrorRecord> xErrors() { return x11::errors(); }
void clearXErrors() { x11::clearErrors(); }

TestWindow::TestWindow (juce::Component& c, float s, juce::Point<int> topLeft)
    : content (c), scale (s), previousTransform (c.getTransform()), holder (std::make_unique<Holder>())
{
    content.setTopLeftPosition (0, 0);
    content.setTransform (juce::AffineTransform::scale (scale));
    holder->addAndMakeVisible (content);
    const auto shown = content.getBoundsInParent();
    holder->setBounds (topLeft.x, topLeft.y, shown.getRight(), shown.getBottom());
    holder->addToDesktop (0);
    holder->setVisible (true);
    lastHolder = holder.get();

    // No window manager maps or focuses for us: focus is asked for once the
    // server shows the window.
    pumpMessages (vamor::test::conditionDeadlineMs, [this]
    {
        auto* peer = holder->getPeer();
        if (peer == nullptr || ! x11::isViewable (nativeWindowOf (*peer)))
            return false;
        if (! peer->isFocused())
            peer->grabFocus();
        return isReady();
    });
}

TestWindow::~TestWindow()
{
    // The content leaves while its window still exists, as it does when a host
    // closes a window: an embedded plug-in window (XEmbed) loses its focus then.
    holder->removeChildComponent (&content);
    content.setTransform (previousTransform);
    holder->removeFromDesktop();
}

bool TestWindow::isReady() const
{
    auto* peer = holder->getPeer();
    return peer != nullptr && holder->isShowing() && x11::isViewable (nativeWindowOf (*peer)) && peer->isFocused();
}

void mouseMove (juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods)
{
    send (toPeer (target, at), mods, nextEventTime());
}

void hover (juce::Component& target, juce::Point<float> at)
{
    const auto onScreen = juce::Desktop::getInstance().getDisplays().logicalToPhysical (target.localPointToGlobal (at));
    x11::warpPointer ((int) std::floor (onScreen.x), (int) std::floor (onScreen.y));
    mouseMove (target, at);
}

void parkPointer()
{
    x11::parkPointer();
}

void mouseDown (juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods)
{
    lastPressTime = nextSinglePressTime();
    send (toPeer (target, at), mods, lastPressTime);
}

void mouseUp (juce::Component& target, juce::Point<float> at, juce::ModifierKeys keys)
{
    send (toPeer (target, at), keys.withoutMouseButtons(), nextEventTime());
    juce::ModifierKeys::currentModifiers = {};
}

void click (juce::Component& target, juce::ModifierKeys mods)
{
    click (target, target.getLocalBounds().toFloat().getCentre(), mods);
}

void click (juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods)
{
    const auto p = toPeer (target, at);
    send (p, mods.withoutMouseButtons(), nextEventTime());
    pressAndRelease (p, mods, nextSinglePressTime());
}

void doubleClick (juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods)
{
    const auto p = toPeer (target, at);
    send (p, mods.withoutMouseButtons(), nextEventTime());
    pressAndRelease (p, mods, nextSinglePressTime());
    // A moment after the first by the events' times too, so that it counts as
    // the second click of a double click however long this thread was held up.
    pressAndRelease (p, mods, lastEventTime + 20);
}

void drag (juce::Component& target, juce::Point<float> from, juce::Point<float> to, int steps, juce::ModifierKeys mods)
{
    const auto start = toPeer (target, from);
    send (start, mods.withoutMouseButtons(), nextEventTime());
    lastPressTime = nextSinglePressTime();
    send (start, mods, lastPressTime);
    steps = std::max (1, steps);
    for (int i = 1; i <= steps; ++i)
    {
        const auto at = from + (to - from) * ((float) i / (float) steps);
        send (toPeer (target, at), mods, nextEventTime (lastEventTime + 10));
    }
    send (toPeer (target, to), mods.withoutMouseButtons(), nextEventTime (lastEventTime + 10));
    juce::ModifierKeys::currentModifiers = {};
}

void wheel (juce::Component& target, juce::Point<float> at, float deltaY, float deltaX, juce::ModifierKeys keys,
            bool reversed)
{
    const auto p = toPeer (target, at);
    if (p.peer == nullptr)
        return;
    juce::MouseWheelDetails details;
    details.deltaX = deltaX;
    details.deltaY = deltaY;
    details.isReversed = reversed;
    details.isSmooth = false;
    details.isInertial = false;
    juce::ModifierKeys::currentModifiers = keys.withoutMouseButtons();
    p.peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, p.position, nextEventTime(), details);
    juce::ModifierKeys::currentModifiers = {};
}

bool pressKey (const juce::KeyPress& key)
{
    juce::Component* target = juce::Component::getCurrentlyFocusedComponent();
    if (target == nullptr)
        target = topmostModal();
    if (target == nullptr)
        target = lastHolder.getComponent();

    auto* peer = target != nullptr ? target->getPeer() : nullptr;
    if (peer == nullptr)
    {
        ADD_FAILURE() << "no window to send keys to";
        return false;
    }

    juce::ModifierKeys::currentModifiers = key.getModifiers().withoutMouseButtons();
    peer->handleKeyUpOrDown (true);
    const auto used = juce::ComponentPeer::isValidPeer (peer) && peer->handleKeyPress (key);
    if (juce::ComponentPeer::isValidPeer (peer))
        peer->handleKeyUpOrDown (false);
    juce::ModifierKeys::currentModifiers = {};
    return used;
}

void typeText (const juce::String& text)
{
    for (auto character : text)
        pressKey (juce::KeyPress ((int) character, juce::ModifierKeys(), character));
}

juce::Component* topmostModal()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal.getNumModalComponents(); ++i)
        if (auto* c = modal.getModalComponent (i); c != nullptr && c->isShowing())
            return c;
    return nullptr;
}

juce::Component* topmostMenuWindow()
{
    // The desktop keeps its windows back to front; JUCE names its menu windows "menu".
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isShowing() && c->getName() == "menu")
            return c;
    return nullptr;
}

juce::AlertWindow* topmostAlertWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)); alert != nullptr && alert->isShowing())
            return alert;
    return nullptr;
}

namespace
{
// The topmost window `find` gives other than `other` (which may be gone by
// then: only its address counts); null at the deadline.
template <typename Window>
Window* waitForWindow (int deadlineMs, const juce::Component* other, Window* (*find)())
{
    Window* found = nullptr;
    pumpMessages (deadlineMs, [&]
    {
        found = find();
        if (found == other)
            found = nullptr;
        return found != nullptr;
    });
    return found;
}
} // namespace

juce::AlertWindow* waitForAlert (int deadlineMs, const juce::Component* other)
{
    return waitForWindow (deadlineMs, other, &topmostAlertWindow);
}

bool waitForNoAlert (int deadlineMs)
{
    return pumpMessages (deadlineMs, [] { return topmostAlertWindow() == nullptr; });
}

juce::Component* waitForMenu (int deadlineMs, const juce::Component* other)
{
    return waitForWindow (deadlineMs, other, &topmostMenuWindow);
}

bool waitForNoMenu (int deadlineMs)
{
    return pumpMessages (deadlineMs, [] { return topmostMenuWindow() == nullptr; });
}

juce::String alertText (juce::AlertWindow& alert)
{
    for (auto* child : alert.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label->getText();
    return {};
}

juce::String alertButtons (juce::AlertWindow& alert)
{
    std::vector<juce::TextButton*> buttons;
    for (auto* child : alert.getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child))
            buttons.push_back (b);
    std::sort (buttons.begin(), buttons.end(), [] (auto* a, auto* b) { return a->getX() < b->getX(); });

    juce::StringArray names;
    for (auto* b : buttons)
        names.add (b->getButtonText());
    return names.joinIntoString ("|");
}

juce::Button* buttonWithText (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button;
        if (auto* found = buttonWithText (*child, text))
            return found;
    }
    return nullptr;
}

juce::Component* findMenuItem (juce::Component& menuWindow, const juce::String& text)
{
    for (auto* child : menuWindow.getChildren())
    {
        // JUCE leaves a row that cannot be chosen (a disabled one) out of
        // accessibility, but it keeps the row's title.
        if (auto* handler = child->getAccessibilityHandler();
            handler != nullptr
            && (handler->getRole() == juce::AccessibilityRole::menuItem || handler->getRole() == juce::AccessibilityRole::ignored)
            && handler->getTitle() == text)
            return child;
        if (auto* inner = findMenuItem (*child, text))
            return inner;
    }
    return nullptr;
}

bool pickMenuItem (const juce::String& text, int deadlineMs)
{
    juce::Component::SafePointer<juce::Component> item;
    juce::uint32 seenAt = 0;
    const auto found = pumpMessages (deadlineMs, [&]
    {
        if (auto* menu = topmostMenuWindow())
        {
            if (seenAt == 0)
                seenAt = juce::Time::getMillisecondCounter();
            item = findMenuItem (*menu, text);
        }
        return item != nullptr;
    });
    if (! found)
        return false;

    // JUCE's menu ignores a release in its first 250 ms; it was created before
    // it was first seen here.
    pumpMessages (deadlineMs, [&] { return item == nullptr || juce::Time::getMillisecondCounter() > seenAt + 300; });
    if (item == nullptr)
        return false;
    click (*item);
    return true;
}

namespace
{
// How long a window may take to paint a capture's probe. Only a window that
// never paints should fail: a niced test beside the load has waited over 60 s
// for the X server and its message thread.
constexpr int capturePaintMs = 180000;

// Waits until JUCE has painted the whole window with what is current: a probe
// over it is painted last.
bool waitForPaint (juce::Component& window, int deadlineMs)
{
    juce::Component::SafePointer<juce::Component> top (&window);
    PaintProbe probe;
    probe.setBounds (top->getLocalBounds());
    top->addAndMakeVisible (probe);
    probe.repaint();
    const auto painted = pumpMessages (deadlineMs, [&] { return probe.paints > 0 || top == nullptr; });
    if (top != nullptr)
        top->removeChildComponent (&probe);
    return painted && top != nullptr;
}

juce::Rectangle<int> screenPixelsOf (juce::ComponentPeer& peer)
{
    return juce::Desktop::getInstance().getDisplays().logicalToPhysical (peer.getBounds());
}

// capture() of these windows, or of a part of the first one (window pixels).
juce::Image captureWindows (std::initializer_list<juce::Component*> components, std::optional<juce::Rectangle<int>> part)
{
    juce::Rectangle<int> area;
    std::vector<juce::Component::SafePointer<juce::Component>> windows;
    for (auto* c : components)
    {
        auto* peer = c != nullptr ? c->getPeer() : nullptr;
        if (peer == nullptr)
        {
            ADD_FAILURE() << "a component to capture is not in a window";
            return {};
        }
        area = area.isEmpty() ? screenPixelsOf (*peer) : area.getUnion (screenPixelsOf (*peer));
        windows.emplace_back (&peer->getComponent());
    }

    for (auto& window : windows)
    {
        if (window == nullptr || ! waitForPaint (*window, capturePaintMs))
        {
            ADD_FAILURE() << "the window was not repainted";
            return {};
        }
    }
    const auto listed = [&windows] (juce::Component* c)
    {
        return std::any_of (windows.begin(), windows.end(), [c] (const auto& w) { return w.getComponent() == c; });
    };

    // Other windows of ours over the area get their turn, then show as they
    // are: JUCE holds a window's repaints while it waits for the server to
    // finish an earlier one, and a menu's tip window was seen to wait longer
    // than any deadline; the screen then shows what it last drew.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* other = desktop.getComponent (i); other != nullptr && other->isShowing() && ! listed (other)
                                                    && screenPixelsOf (*other->getPeer()).intersects (area))
            waitForPaint (*other, 500);

    // A round trip on JUCE's own connection: the server has drawn all JUCE sent.
    for (auto& window : windows)
    {
        if (auto* peer = window != nullptr ? window->getPeer() : nullptr)
        {
            peer->isFocused();
            return captureScreen (part.has_value() ? part->translated (area.getX(), area.getY()) : area);
        }
    }

    ADD_FAILURE() << "the window went while it was captured";
    return {};
}
} // namespace

juce::Image capture (juce::Component& c)
{
    return capture ({ &c });
}

juce::Image capture (juce::Component& c, juce::Rectangle<int> windowPixels)
{
    return captureWindows ({ &c }, windowPixels);
}

juce::Image capture (std::initializer_list<juce::Component*> components)
{
    return captureWindows (components, {});
}

juce::Image captureScreen (juce::Rectangle<int> screenPixels)
{
    x11::Capture pixels;
    if (screenPixels.isEmpty()
        || ! x11::captureScreen (screenPixels.getX(), screenPixels.getY(), screenPixels.getWidth(), screenPixels.getHeight(), pixels))
    {
        ADD_FAILURE() << "the X server gave no image of the screen";
        return {};
    }
    return toImage (pixels);
}

juce::Image captureNativeWindow (unsigned long window)
{
    x11::WindowArea area;
    if (! x11::screenAreaOf (window, area))
        return {};
    return captureScreen ({ area.x, area.y, area.width, area.height });
}

juce::Image captureNativeWindow (unsigned long window, juce::Rectangle<int> windowPixels)
{
    x11::WindowArea area;
    if (! x11::screenAreaOf (window, area))
        return {};
    return captureScreen (windowPixels.translated (area.x, area.y));
}

juce::Point<int> windowPixelOf (juce::Component& c, juce::Point<float> at)
{
    auto* peer = c.getPeer();
    if (peer == nullptr)
        return {};
    const auto inPeer = peer->globalToLocal (c.localPointToGlobal (at));
    const auto physical = inPeer * (float) peer->getPlatformScaleFactor();
    return { (int) std::floor (physical.x), (int) std::floor (physical.y) };
}

juce::Colour pixelAt (const juce::Image& shot, juce::Point<int> windowPixel)
{
    if (! shot.getBounds().contains (windowPixel))
    {
        ADD_FAILURE() << "pixel " << windowPixel.toString() << " is outside the " << shot.getWidth() << "x"
                      << shot.getHeight() << " capture";
        return {};
    }
    return shot.getPixelAt (windowPixel.x, windowPixel.y);
}

juce::File saveScreenshot (const juce::Image& shot, const juce::String& subfolder, const juce::String& name)
{
    const auto file = juce::File (VAMOR_SCREENSHOT_DIR).getChildFile (subfolder).getChildFile (name + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (! out.openedOk() || shot.isNull() || ! png.writeImageToStream (shot, out))
        ADD_FAILURE() << "could not write " << file.getFullPathName();
    return file;
}
} // namespace vamor::test::gui
