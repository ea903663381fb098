#pragma once

#include "kit/graphics/CachedDropShadow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace kest
{
// Covers its parent, dims it and shows one component on a rounded card whose
// background is a blurred picture of what lay beneath. The close button, Escape
// and a press outside the card call onClose; the owner adds the overlay to the
// parent, sizes it and deletes it (the overlay never removes itself).
class GlassOverlay : public juce::Component
{
public:
    class CloseButton : public juce::Button
    {
    public:
        CloseButton();

    protected:
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CloseButton)
    };

    // The backdrop is taken from the parent as it looks now, once. content may be null.
    GlassOverlay (juce::Component& parent, std::unique_ptr<juce::Component> content,
                  juce::Point<int> cardSize, std::function<void()> onClose);
    ~GlassOverlay() override;

    juce::Component* getContent() const noexcept { return content.get(); }
    juce::Rectangle<int> getCardBounds() const noexcept { return card; }
    const juce::Image& getBackdrop() const noexcept { return backdrop; }
    CloseButton& getCloseButton() noexcept { return closeButton; }

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

private:
    juce::Image backdrop; // quarter size and blurred; null when the snapshot failed
    bool opaqueBackdrop = false;
    std::unique_ptr<juce::Component> content;
    juce::Point<int> cardSize;
    juce::Rectangle<int> card;
    CachedDropShadow cardShadow;
    CloseButton closeButton;
    std::function<void()> onClose; // may be empty

    void requestClose();
    void excludeCardInterior (juce::Graphics& g) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlassOverlay)
};
} // namespace kest
