#pragma once

#include "kit/glass/GlassButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace corvane::ui
{
// The quick-start screen: up to six factory presets as tiles in rows of three.
// Starting a tile (double click, Return, START) hands its preset name to onPick
// and then asks to close. It knows nothing of presets or settings: the owner
// supplies the tiles and the callbacks. Shown on a glass overlay's card.
class QuickStartPanel : public juce::Component
{
public:
    struct Tile
    {
        juce::String title;       // upper case
        juce::String description; // one line
        juce::String summary;     // a second, smaller line
        juce::String presetName;  // handed back when the tile is started
    };

    // Any of these may be empty.
    struct Callbacks
    {
        std::function<void (const juce::String&)> onPick;
        std::function<void()> onBrowseAll;
        std::function<void()> onClose; // right after onPick
        std::function<bool()> getShowAtStartup;
        std::function<void (bool)> setShowAtStartup;
    };

    // The tick box of "Show at start-up".
    class Check : public juce::LookAndFeel_V4
    {
    public:
        void drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                          bool ticked, bool enabled, bool highlighted, bool down) override;
    };

    QuickStartPanel (std::vector<Tile> tiles, int selected, Callbacks callbacks, std::unique_ptr<juce::Drawable> logo);
    ~QuickStartPanel() override;

    // The first tile whose rectangle holds the point (right and bottom edges
    // outside), or -1.
    int tileAt (juce::Point<int> point) const;
    static juce::Rectangle<int> tileBounds (int index);

    // Starts the selected tile: onPick with its preset name, then onClose.
    void activate();

    int getSelected() const noexcept { return selected; }
    kest::GlassButton& getBrowseAllButton() noexcept { return browseAllButton; }
    kest::GlassButton& getStartButton() noexcept { return startButton; }
    juce::ToggleButton& getShowAtStartupToggle() noexcept { return showAtStartupToggle; }

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

private:
    void select (int index);
    void paintTile (juce::Graphics& g, int index) const;

    std::vector<Tile> tiles;
    int selected = 0;
    Callbacks callbacks;
    std::unique_ptr<juce::Drawable> logo;
    kest::GlassButton browseAllButton { "BROWSE ALL" };
    kest::GlassButton startButton { "START" };
    juce::ToggleButton showAtStartupToggle { "Show at start-up" };
    Check checkLook;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuickStartPanel)
};
} // namespace corvane::ui
