#include "tests/host/clap/X11TestWindow.h"

#include <X11/Xlib.h>

namespace vamor::test
{
namespace
{
// Like a real host, keep X protocol errors from ending the process: Xlib's
// default handler exits, and a plug-in may hit a missing atom on a bare X
// server without a window manager.
int ignoreXError (Display*, XErrorEvent*) { return 0; }

// One connection for the whole process, as a host keeps its own. It also keeps
// a bare X server from resetting (and refusing connections for a moment)
// whenever the plug-in closes its connection and no other client is left.
Display* hostDisplay()
{
    static Display* display = []
    {
        XSetErrorHandler (ignoreXError);
        return XOpenDisplay (nullptr);
    }();
    return display;
}
} // namespace

X11TestWindow::X11TestWindow (int width, int height)
{
    auto* d = hostDisplay();
    if (d == nullptr)
        return;
    display = d;
    window = XCreateSimpleWindow (d, DefaultRootWindow (d), 0, 0, (unsigned) width, (unsigned) height, 0, 0, 0);
    XMapWindow (d, window);
    XSync (d, False);
}

X11TestWindow::~X11TestWindow()
{
    auto* d = static_cast<Display*> (display);
    if (d != nullptr && window != 0)
    {
        XDestroyWindow (d, window);
        XSync (d, False);
    }
}

int X11TestWindow::countChildren() const
{
    auto* d = static_cast<Display*> (display);
    if (d == nullptr)
        return -1;
    XSync (d, False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (d, window, &root, &parent, &children, &count) == 0)
        return -1;
    if (children != nullptr)
        XFree (children);
    return (int) count;
}
} // namespace vamor::test
