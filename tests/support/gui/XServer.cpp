/*
 * Keeps one process-wide Xlib connection for the test harness. It uses that connection to prepare
 * a bare X server, to move and click the real pointer through XTest, to list and count shown
 * windows, and to read screen pixels. prepareServer must run first: while the shared display
 * pointer is null, every other call does nothing or returns false, -1 or an empty list. X protocol
 * errors from any connection in the process go into a mutex-guarded list through the recording
 * handler. errors() syncs the harness connection before copying that list, so the harness's own
 * pending errors are included.
 */
#include "tests/support/gui/XServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <mutex>

namespace vamor::test::gui::x11
{
namespace
{
// Every atom JUCE 7's XWindowSystem looks up with only-if-exists (its Atoms
// constructor, window decorations, allowed actions, window type and state,
// frame extents, work area). A window manager would have created them.
constexpr const char* atomsJuceOnlyLooksUp[] = {
    "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
    "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
    "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_STATE_ABOVE", "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_FULLSCREEN",
    "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_CLOSE", "_NET_FRAME_EXTENTS", "_NET_WORKAREA",
    "_MOTIF_WM_HINTS", "_WIN_HINTS", "KWM_WIN_DECORATION", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE",
};

// Guards recorded: the error handler appends to it from whichever thread's connection failed,
// while errors() and clearErrors() read or empty it.
std::mutex errorLock;
std::vector<ErrorRecord> recorded;
// Set once by prepareServer and never closed here; null means no server was reached, and every
// helper then backs off.
Display* harnessDisplay = nullptr;

// Records instead of ending the process (Xlib's default handler exits). Only
// local look-ups here: an error handler must not talk to the server.
int recordXError (Display* display, XErrorEvent* event)
{
    ErrorRecord record;
    record.errorCode = event->error_code;
    record.requestCode = event->request_code;
    record.minorCode = event->minor_code;
    record.resource = event->resourceid;

    char text[128] = {};
    XGetErrorText (display, event->error_code, text, sizeof (text));
    char request[128] = {};
    const auto requestNumber = std::to_string (event->request_code);
    // The request number serves as both the key and the default text, so a request the database
    // does not know reads as its number, e.g. "... in request 150".
    XGetErrorDatabaseText (display, "XRequest", requestNumber.c_str(), requestNumber.c_str(), request, sizeof (request));
    record.text = std::string (text) + " in request " + request;

    // Only the push is locked; the look-ups above touch no shared state.
    const std::lock_guard<std::mutex> lock (errorLock);
    recorded.push_back (std::move (record));
    // Xlib ignores the value an error handler returns.
    return 0;
}
} // namespace

bool prepareServer()
{
    // A second call reuses the first connection and neither interns nor parks again.
    if (harnessDisplay != nullptr)
        return true;

    // Installed before the display opens, so errors on this very connection are recorded too.
    XSetErrorHandler (recordXError);
    harnessDisplay = XOpenDisplay (nullptr);
    if (harnessDisplay == nullptr)
        return false;

    // only_if_exists is False, so the server creates each missing name; the returned atoms are not
    // kept, because only their existence matters.
    for (const auto* name : atomsJuceOnlyLooksUp)
        XInternAtom (harnessDisplay, name, False);

    parkPointer();
    return true;
}

void warpPointer (int x, int y)
{
    if (harnessDisplay == nullptr)
        return;
    // With source window None and the root as destination, x and y are absolute screen
    // coordinates.
    XWarpPointer (harnessDisplay, None, DefaultRootWindow (harnessDisplay), 0, 0, 0, 0, x, y);
    // XSync flushes the request and waits for the server, so the pointer has moved when this
    // returns.
    XSync (harnessDisplay, False);
}

void parkPointer()
{
    if (harnessDisplay == nullptr)
        return;
    const auto screen = DefaultScreen (harnessDisplay);
    // The last pixel, e.g. (1279, 1023) on a 1280x1024 screen.
    warpPointer (DisplayWidth (harnessDisplay, screen) - 1, DisplayHeight (harnessDisplay, screen) - 1);
}

bool fakeClick (int x, int y)
{
    int event = 0, error = 0, major = 0, minor = 0;
    if (harnessDisplay == nullptr || ! XTestQueryExtension (harnessDisplay, &event, &error, &major, &minor))
        return false;

    // The pointer moves first so that press and release land at (x, y); button 1 is the left
    // button, and CurrentTime sends each event without delay.
    XTestFakeMotionEvent (harnessDisplay, DefaultScreen (harnessDisplay), x, y, CurrentTime);
    XTestFakeButtonEvent (harnessDisplay, 1, True, CurrentTime);
    XTestFakeButtonEvent (harnessDisplay, 1, False, CurrentTime);
    XSync (harnessDisplay, False);
    return true;
}

void installErrorRecorder()
{
    XSetErrorHandler (recordXError);
}

std::vector<ErrorRecord> errors()
{
    // The sync makes the server answer every request sent so far on the harness connection, so
    // errors those requests caused have reached recordXError; other connections are not synced
    // here.
    if (harnessDisplay != nullptr)
        XSync (harnessDisplay, False);
    const std::lock_guard<std::mutex> lock (errorLock);
    // Returns a copy, so new errors can arrive while the caller reads it.
    return recorded;
}

void clearErrors()
{
    const std::lock_guard<std::mutex> lock (errorLock);
    recorded.clear();
}

bool isViewable (unsigned long window)
{
    // Window 0 is None in X.
    if (harnessDisplay == nullptr || window == 0)
        return false;
    XWindowAttributes attributes {};
    // A window that is unmapped, or has an unmapped ancestor, is not IsViewable; a failed look-up
    // (e.g. a window that is gone) gives false, and the handler records the error.
    return XGetWindowAttributes (harnessDisplay, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

std::vector<WindowArea> viewableTopLevelWindows()
{
    std::vector<WindowArea> windows;
    if (harnessDisplay == nullptr)
        return windows;

    // The sync makes windows created by requests already sent show up in the tree.
    XSync (harnessDisplay, False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // XQueryTree lists children in stacking order, bottom first, and the result keeps that order.
    if (XQueryTree (harnessDisplay, DefaultRootWindow (harnessDisplay), &root, &parent, &children, &count) == 0)
        return windows;

    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};
        // attributes.x and y are relative to the parent, which for a direct child of the root is
        // its screen position.
        if (XGetWindowAttributes (harnessDisplay, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
            windows.push_back ({ children[i], attributes.x, attributes.y, attributes.width, attributes.height });
    }

    // The list comes from Xlib's allocator and may be null when there are no children.
    if (children != nullptr)
        XFree (children);
    return windows;
}

namespace
{
// Counts viewable windows at every depth, descending only into viewable ones, since the children
// of an unshown window cannot be viewable.
int countViewableBelow (Window window)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (harnessDisplay, window, &root, &parent, &children, &count) == 0)
        return 0;

    int n = 0;
    for (unsigned int i = 0; i < count; ++i)
        if (isViewable (children[i]))
            n += 1 + countViewableBelow (children[i]);

    if (children != nullptr)
        XFree (children);
    return n;
}
} // namespace

int viewableWindowCount()
{
    // -1 tells "no server" apart from a real count of 0.
    if (harnessDisplay == nullptr)
        return -1;
    XSync (harnessDisplay, False);
    return countViewableBelow (DefaultRootWindow (harnessDisplay));
}

namespace
{
// Reads (x, y, width, height) of the drawable into out; only the part from
// (left, top) to (right, bottom), relative to (x, y), lies on the screen and is
// read, the rest stays 0.
bool readPixels (unsigned long drawable, int x, int y, int width, int height, int left, int top, int right, int bottom, Capture& out)
{
    out.width = width;
    out.height = height;
    // Zero-filled first, so off-screen parts stay 0 and a rectangle with no visible part still
    // yields a full-size capture and true.
    out.argb.assign ((size_t) out.width * (size_t) out.height, 0);
    if (right <= left || bottom <= top)
        return true;

    // Only the on-screen part is fetched, because XGetImage on the root fails with BadMatch when
    // the rectangle reaches outside the screen.
    auto* image = XGetImage (harnessDisplay, drawable, x + left, y + top, (unsigned) (right - left), (unsigned) (bottom - top),
                             AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;

    // Scales a masked field to 0..255: for a red mask of 0xf800 the shift is 11 and the maximum
    // 31, so a field of 31 gives 255 and 16 gives 131.
    const auto channel = [] (unsigned long pixel, unsigned long mask) -> uint32_t
    {
        if (mask == 0)
            return 0;
        int shift = 0;
        while (((mask >> shift) & 1u) == 0)
            ++shift;
        const auto maximum = mask >> shift;
        return (uint32_t) (((pixel & mask) >> shift) * 255u / maximum);
    };

    for (int row = top; row < bottom; ++row)
    {
        for (int column = left; column < right; ++column)
        {
            // Image coordinates start at (left, top), so they are shifted back, while the capture
            // index keeps the full rectangle's row layout.
            const auto pixel = XGetPixel (image, column - left, row - top);
            out.argb[(size_t) row * (size_t) out.width + (size_t) column] = 0xff000000u
                                                                           | (channel (pixel, image->red_mask) << 16)
                                                                           | (channel (pixel, image->green_mask) << 8)
                                                                           | channel (pixel, image->blue_mask);
        }
    }
    XDestroyImage (image);
    return true;
}
} // namespace

bool screenAreaOf (unsigned long window, WindowArea& out)
{
    if (harnessDisplay == nullptr || window == 0)
        return false;

    XWindowAttributes attributes {};
    if (XGetWindowAttributes (harnessDisplay, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return false;

    int rootX = 0, rootY = 0;
    Window child = 0;
    // Translating the window's (0, 0) to the root gives its screen position whatever its parent
    // is; the child result is not used.
    XTranslateCoordinates (harnessDisplay, window, attributes.root, 0, 0, &rootX, &rootY, &child);
    out = { window, rootX, rootY, attributes.width, attributes.height };
    return true;
}

bool captureScreen (int x, int y, int width, int height, Capture& out)
{
    if (harnessDisplay == nullptr || width <= 0 || height <= 0)
        return false;

    const auto screen = DefaultScreen (harnessDisplay);
    // Clipping example: for x = -10 and width 100 on a 1920-wide screen, left is 10 and right is
    // min(100, 1930) = 100, so capture columns 10..99 come from screen columns 0..89.
    const int left = std::max (0, -x), top = std::max (0, -y);
    const int right = std::min (width, DisplayWidth (harnessDisplay, screen) - x);
    const int bottom = std::min (height, DisplayHeight (harnessDisplay, screen) - y);
    return readPixels (DefaultRootWindow (harnessDisplay), x, y, width, height, left, top, right, bottom, out);
}
} // namespace vamor::test::gui::x11
