#pragma once

// A plain X11 top-level window standing in for a host's plug-in window.
// Kept apart from JUCE code because Xlib's macros clash with JUCE names.
namespace vamor::test
{
class X11TestWindow
{
public:
    X11TestWindow (int width, int height);
    ~X11TestWindow();

    bool isValid() const noexcept { return window != 0; }
    unsigned long getWindow() const noexcept { return window; }
    int countChildren() const;

private:
    void* display = nullptr;
    unsigned long window = 0;
};
} // namespace vamor::test
