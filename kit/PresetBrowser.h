#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace kest
{
// The kit's preset list. It knows nothing of the product: it reads and changes
// presets only through the Callbacks its owner fills.
class PresetBrowser
{
public:
    // One row, built by the product.
    struct Item
    {
        bool isUser = false;
        int index = 0; // the owner's index, carried and never read here
        juce::String name;
        juce::String category;
        juce::String description;
        juce::StringArray tags;
        bool hidden = false;      // a factory preset the user has hidden
        int quickStartOrder = -1; // -1: not in the quick-start group
        juce::String summary;
        juce::String chip;

        // "U:" + name or "F:" + name.
        juce::String key() const { return (isUser ? "U:" : "F:") + name; }

        // Every word occurs, ignoring case, in the name, category, description or tags.
        bool matches (const juce::StringArray& words) const;
    };

    struct ChipLook
    {
        juce::Colour fill;
        juce::Colour text;
    };

    // Every member may be empty; an empty one hides the key or menu item that
    // would call it, or makes the action do nothing.
    struct Callbacks
    {
        std::function<std::vector<Item>()> items;
        juce::StringArray categories;
        bool showQuickStart = false;
        juce::String extraColumnTitle;
        std::function<ChipLook (const Item&)> chipLook;
        std::function<juce::StringArray()> getFavourites;
        std::function<void (const juce::StringArray&)> setFavourites;
        std::function<juce::String (const Item&, const juce::String&)> rename; // "" on failure
        std::function<bool (const Item&)> remove;
        std::function<void (const Item&)> showInFolder;
        std::function<juce::String()> currentKey;
        std::function<void (const Item&)> load;
        std::function<void (const Item&)> editMeta;
        std::function<void (const Item&, bool)> setHidden;
        std::function<juce::StringArray()> getRecents;
        std::function<void()> saveAs;
        std::function<void()> close;
        std::function<bool()> getKeepOpen;
        std::function<void (bool)> setKeepOpen;
    };

    // The search text as words: split at spaces, leading "#" removed, empty ones dropped.
    static juce::StringArray searchWords (const juce::String& text);
};
} // namespace kest
