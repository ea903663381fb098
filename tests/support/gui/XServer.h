#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The harness's own view of the X server, kept apart from JUCE code because
// Xlib's macros clash with JUCE names. Plain types only in this header.
namespace vamor::test::gui::x11
{
// Opens the harness's own connection (kept for the whole program, so a bare
// server never resets between windows), interns the atoms that JUCE only looks
// up (a bare Xvfb has no window manager to create them, and JUCE would send
// requests naming atom 0), installs the recording error handler and parks the
// real pointer in the screen's bottom-right corner, away from test windows.
// Returns false when no X display can be opened.
bool prepareServer();

// JUCE installs its own error handler when it opens its display; this puts the
// recording one back on top of it.
void installErrorRecorder();

struct ErrorRecord
{
    int errorCode = 0;
    int requestCode = 0;
    int minorCode = 0;
    unsigned long resource = 0;
    std::string text;
};

// Every X protocol error seen since the start (or the last clear), from any
// connection in this process.
std::vector<ErrorRecord> errors();
void clearErrors();

bool isViewable (unsigned long window);

struct WindowArea
{
    unsigned long window = 0;
    int x = 0, y = 0, width = 0, height = 0;
};

// The top-level windows the server shows, from every client, bottom to top:
// a plug-in's menus are windows of their own on its own connection.
std::vector<WindowArea> viewableTopLevelWindows();

// Windows the server shows (viewable), in the whole tree under the root, from
// every client: what a plug-in leaves on the screen, whichever connection made it.
int viewableWindowCount();

// Moves the server's real pointer to a screen pixel, or back to the far corner
// where prepareServer parked it.
void warpPointer (int x, int y);
void parkPointer();

// A left click at a screen pixel as the X server's input (XTest): the window
// under it gets it on its own connection, as from a real mouse. The pointer
// stays there. False without the XTest extension.
bool fakeClick (int x, int y);

struct Capture
{
    int width = 0, height = 0;
    std::vector<uint32_t> argb; // row by row; the part of the rectangle off the screen stays 0
};

// Where a viewable window lies on the screen, in pixels; false when it is not shown.
bool screenAreaOf (unsigned long window, WindowArea& out);

// A rectangle of the screen in pixels, every window in it as shown: what a
// user sees there. Reading a window's own pixels would leave out the windows
// over it (an alert, a menu), which the server does not keep for it.
bool captureScreen (int x, int y, int width, int height, Capture& out);
} // namespace vamor::test::gui::x11
