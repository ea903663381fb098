#pragma once

#include "kit/topbar/ToolKey.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace kest
{
// The strip across the top of a product window: logos, preset navigation around
// a name pill (with an optional badge), save keys, undo and redo, the A/B slot
// keys, copy and the menu key. It only reports what the user does; the owner
// fills the callbacks and keeps the texts and states current.
class TopBar : public juce::Component,
               public juce::TooltipClient
{
public:
    explicit TopBar (juce::String title);

    std::function<void()> onPrev, onNext, onDefault, onSave, onSaveAs, onUndo, onRedo,
                          onCopy, onMenu, onPresets, onBadge;
    std::function<void (int)> onSlot;

    // Slot keys follow `slot` (0 = A, 1 = B, anything else neither); the copy
    // key shows the label unless it reads "COPIED" just now.
    void setSlot (int slot, juce::String copyLabel);
    void setPresetName (juce::String name, juce::String bank);
    void setBadge (juce::String text);
    void setUndoRedo (bool canUndo, bool canRedo);
    void setLogos (std::unique_ptr<juce::Drawable> monogram, std::unique_ptr<juce::Drawable> wordmark);
    // "COPIED" on the copy key for 900 ms from this call, however many came before.
    void showCopied();

    // Where the badge sits at the right end of the name pill; empty without a badge.
    juce::Rectangle<float> badgeArea() const;
    static juce::Rectangle<float> nameArea() { return { 141.9f, 6.5f, 276.0f, 26.0f }; }

    // Builds the lit background for a device scale ahead of the paint that
    // needs it, which would otherwise build it. Its owner may do so on another
    // thread while nothing else touches the bar (before it is first shown).
    void prepareBackground (float deviceScale);

    // The main menu opens on this key.
    juce::Component& getMenuKey() noexcept { return menuKey; }

    juce::String getTooltip() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    const juce::String& getPresetName() const noexcept { return presetName; }
    const juce::String& getBank() const noexcept { return bank; }
    const juce::String& getBadge() const noexcept { return badge; }
    int getSlot() const noexcept { return slot; }

protected:
    // The lit background at one device scale, rebuilt only when width or scale change.
    const juce::Image& backgroundImage() const noexcept { return background; }
    float backgroundImageScale() const noexcept { return backgroundScale; }

private:
    static bool inNameArea (juce::Point<float> p);
    void updateHover (juce::Point<float> p);
    void rebuildBackground (float scale);

    juce::String title;
    juce::String presetName { "Default" };
    juce::String bank { "FACTORY" };
    juce::String badge;
    juce::String copyLabel;
    int slot = 0;
    // Which showCopied() the pending restore belongs to: only the latest one's restores.
    int copiedShown = 0;
    bool nameHover = false;
    std::unique_ptr<juce::Drawable> monogram, wordmark;
    juce::Image background;
    float backgroundScale = 0.0f;

    parts::ToolKey prevKey { "prev", false };
    parts::ToolKey nextKey { "next", false };
    parts::ToolKey defaultKey { "default", false };
    parts::ToolKey saveKey { "SAVE", false };
    parts::ToolKey saveAsKey { "SAVE AS", false };
    parts::ToolKey undoKey { "undo", false };
    parts::ToolKey redoKey { "redo", false };
    parts::ToolKey slotAKey { "A", true };
    parts::ToolKey slotBKey { "B", true };
    parts::ToolKey copyKey { "A > B", false };
    parts::ToolKey menuKey { "menu", false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopBar)
};
} // namespace kest
