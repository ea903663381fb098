#pragma once

#include "kit/glass/GlassButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace kest
{
// The kit's preset list: every factory and user preset of a product in one list,
// narrowed by category chips, a search box and FACTORY / USER toggles, with
// favourites, recent presets, a row menu, rename and delete prompts, keyboard
// navigation and a keep-open mode. It knows nothing of the product: it reads and
// changes presets only through the Callbacks its owner fills, and reads or
// writes no file or setting itself. The owner sizes it (the editor: 1560 x 560).
// Model, keys and prompts: PresetBrowser.cpp; geometry, painting and mouse:
// PresetBrowserView.cpp.
class PresetBrowser : public juce::Component,
                      public juce::TooltipClient,
                      public juce::TextEditor::Listener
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
        // key() == k, without building the key (it is asked for every row).
        bool hasKey (const juce::String& k) const
        {
            return k.length() == name.length() + 2 && k.startsWith (isUser ? "U:" : "F:") && k.endsWith (name);
        }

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

    explicit PresetBrowser (Callbacks callbacks);
    ~PresetBrowser() override;

    // Reloads items, favourites and chips; the owner calls it after any change of
    // the preset set, the favourites, the hidden list or the current preset.
    void refresh();

    juce::PopupMenu rowMenu (const Item& item);

    // The search text as words: split at spaces, leading "#" removed, empty ones dropped.
    static juce::StringArray searchWords (const juce::String& text);

    // The chip column for the current items.
    juce::StringArray buildChips() const;
    // The items of one chip that match the search, as copies.
    std::vector<Item> filterItems (const juce::String& chip, const juce::String& searchText,
                                   const juce::StringArray& favouriteKeys, const juce::StringArray& recents) const;
    // The list as shown: current chip, search text and toggles.
    std::vector<Item> visibleItems() const;
    // The selection among all items (also when the filter hides it), or null.
    const Item* selectedItem() const;

    // The number shown beside a chip: its items, ignoring the search and the toggles.
    int chipCount (const juce::String& chip) const;

    int visibleRowCount() const;
    // Index in the visible list of the row under a point, or -1.
    int rowAt (juce::Point<float> position) const;

    const juce::String& getSelectionKey() const noexcept { return selectionKey; }
    const juce::String& getSelectedChip() const noexcept { return selectedChip; }
    const juce::StringArray& getChips() const noexcept { return chips; }
    const juce::StringArray& getFavourites() const noexcept { return favourites; }
    int getScroll() const noexcept { return scroll; }
    bool isShowingFactory() const noexcept { return showFactory; }
    bool isShowingUser() const noexcept { return showUser; }
    juce::TextEditor& getSearchBox() noexcept { return searchBox; }

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    juce::String getTooltip() override;

    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;

private:
    void repaintHover();
    // The fields a search looks in, upper-cased once per refresh: a match ignoring
    // case is then a plain substring search, with the same result.
    struct SearchFields
    {
        juce::String name, category, description, tags;
    };

    // A filtered list as indices into items; remembered with what it was made
    // from, so painting and hit testing reuse it until an input changes.
    struct Filtered
    {
        bool valid = false;
        int itemsVersion = -1, favouritesVersion = -1;
        juce::String chip, searchText;
        juce::StringArray recents;
        bool showFactory = true, showUser = true;
        std::vector<int> indices;
    };

    struct ChipCounts
    {
        int itemsVersion = -1, favouritesVersion = -1;
        juce::StringArray chips, recents;
        std::vector<int> counts;
    };

    std::vector<int> filterIndices (const juce::String& chip, const juce::StringArray& upperWords,
                                    const juce::StringArray& favouriteKeys, const juce::StringArray& recents) const;
    const std::vector<int>& visibleIndices() const;
    const std::vector<int>& chipCounts() const;
    juce::StringArray recents() const;
    bool matchesUpper (int index, const juce::StringArray& upperWords) const;
    bool isFavourite (const Item& item) const;
    bool keepOpen() const;

    void select (const Item& item);
    void loadSelected();
    void toggleFavourite (const Item& item);
    void selectChip (const juce::String& chip);
    void setShowFactory (bool on);
    void setShowUser (bool on);
    void updateKeys();
    void favouritesChanged();
    void remove (const Item& item);
    void rename (const Item& item);
    juce::AlertWindow* makePrompt (const juce::String& title, const juce::String& message);
    void showPrompt (juce::AlertWindow* prompt, std::function<void (int)> onResult);
    bool inStarCell (juce::Point<float> position, int visibleIndex) const;
    void followSearchText();

    void paintChips (juce::Graphics& g);
    void paintRows (juce::Graphics& g, const std::vector<int>& vis);
    void paintFooter (juce::Graphics& g);

    Callbacks callbacks;
    std::vector<Item> items;
    std::vector<SearchFields> searchFields;
    juce::StringArray chips;
    juce::StringArray favourites;
    juce::String selectedChip { "All" };
    juce::String selectionKey;
    juce::TextEditor searchBox;
    GlassButton factoryKey { "FACTORY" }, userKey { "USER" }, deleteKey { "DELETE" },
        saveAsKey { "SAVE AS..." }, loadKey { "LOAD" }, keepOpenKey { "KEEP OPEN" };
    bool showFactory = true, showUser = true;
    bool laidOut = false;
    int scroll = 0;
    int hoverChip = -1, hoverRow = -1;
    juce::String searchTextSeen;

    int itemsVersion = 0, favouritesVersion = 0;
    mutable Filtered filtered;
    mutable ChipCounts counts;

    // The open rename or delete prompt: dismissed with the browser, so no window
    // outlives it.
    juce::Component::SafePointer<juce::AlertWindow> prompt;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
} // namespace kest
