#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kest
{
// Draws the pixels juce::DropShadow::drawForPath draws into an unclipped context,
// but keeps the blurred mask: it is remade only when the path's shape changes,
// not when the path moves by whole pixels or the context repaints a small area.
// (The framework's version blurs anew on every call, and a clip that cuts into
// the shadow changes its edge.)
class CachedDropShadow
{
public:
    explicit CachedDropShadow (juce::DropShadow shadowToDraw);

    void drawForPath (juce::Graphics& g, const juce::Path& path);

    // The blurred coverage for the path's shape, made on first need.
    const juce::Image& maskFor (const juce::Path& path);

private:
    juce::DropShadow shadow;
    juce::Path shape; // the last path moved to its whole-pixel origin
    juce::Image mask;
    bool made = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CachedDropShadow)
};
} // namespace kest
