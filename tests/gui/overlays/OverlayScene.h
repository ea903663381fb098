#pragma once

#include "kit/glass/GlassOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vamor::test
{
// A stand-in for the editor's 960 x 340 canvas: the panel background under a
// top bar, so the glass has something to blur.
class CanvasStandIn : public juce::Component
{
public:
    CanvasStandIn();
    void paint (juce::Graphics& g) override;

private:
    juce::Image background;
    std::unique_ptr<juce::Drawable> wordmark;
};

// Opens an overlay on the canvas the way the editor does: full cover at the
// scale min (936 / w, 328 / h, 0.8228571) of the card, on top, with focus.
std::unique_ptr<kest::GlassOverlay> openOverlay (juce::Component& canvas, std::unique_ptr<juce::Component> content,
                                                 juce::Point<int> cardSize, std::function<void()> onClose);
} // namespace vamor::test
