/*
 * Implements the preset browser's model, keyboard handling and prompts. refresh() pulls the items,
 * favourites and chips from the owner's callbacks and builds upper-cased search fields that sit at
 * the same index as each item. visibleIndices() and chipCounts() filter those items lazily and
 * cache the result until a version counter, the chip, the search text, the recents or a toggle
 * changes. The selection is held as a key string rather than a row index, so it survives every
 * refresh. Every load, save, rename, delete and close goes out through Callbacks. The rename and
 * delete prompts finish asynchronously and check a SafePointer first.
 */
#include "kit/presets/PresetBrowser.h"

#include "kit/dialogs/Dialogs.h"
#include "kit/glass/GlassDrawing.h"
#include "kit/graphics/Fonts.h"
#include "kit/graphics/Palette.h"

#include <algorithm>

namespace kest
{
namespace
{
// Used twice: as the styling placeholder and as the text shown while the box is empty.
const char* const searchPlaceholder = "Search presets, tags, descriptions...";

// Puts the label, then the separator string, then the text; every key tooltip is built this way.
juce::String tooltipText (const char* label, const char* text)
{
    return juce::String (label) + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) + text;
}

// True only when none of Shift, Command, Ctrl or Alt is held, so a modified arrow, Return or
// Escape falls through unhandled.
bool isPlain (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    return ! (mods.isShiftDown() || mods.isCommandDown() || mods.isCtrlDown() || mods.isAltDown());
}
} // namespace

// All words must be found (AND). An empty word list matches every item. The tags are joined with
// single spaces, so one word can span two adjacent tags.
bool PresetBrowser::Item::matches (const juce::StringArray& words) const
{
    for (const auto& word : words)
    {
        if (name.indexOfIgnoreCase (word) < 0 && category.indexOfIgnoreCase (word) < 0
            && description.indexOfIgnoreCase (word) < 0 && tags.joinIntoString (" ").indexOfIgnoreCase (word) < 0)
            return false;
    }
    return true;
}

PresetBrowser::PresetBrowser (Callbacks c)
    : callbacks (std::move (c))
{
    styleTextEditor (searchBox, searchPlaceholder, true);
    searchBox.setFont (makeFont (1, 17.0f, 0.02f));
    searchBox.applyFontToAllText (makeFont (1, 17.0f, 0.02f));
    searchBox.setTextToShowWhenEmpty (searchPlaceholder, palette::ember300.withAlpha ((juce::uint8) 0xbf));
    // The listener resets the scroll to the top whenever the search text changes.
    searchBox.addListener (this);
    addAndMakeVisible (searchBox);

    // setShowFactory refuses to turn both toggles off, so clicking the only lit toggle leaves it
    // lit.
    factoryKey.onClick = [this] { setShowFactory (! showFactory); };
    userKey.onClick = [this] { setShowUser (! showUser); };
    // Factory presets are ignored here; updateKeys also disables the key unless a user preset is
    // selected.
    deleteKey.onClick = [this]
    {
        if (const auto* item = selectedItem(); item != nullptr && item->isUser)
            remove (*item);
    };
    saveAsKey.onClick = [this]
    {
        if (callbacks.saveAs)
            callbacks.saveAs();
    };
    // Closes even when keep-open is on; only row clicks respect that mode.
    loadKey.onClick = [this]
    {
        loadSelected();
        if (callbacks.close)
            callbacks.close();
    };
    // The keep-open state is owned by the caller. The key shows whatever getKeepOpen reports after
    // the set, so it stays unlit if the owner ignores the change.
    keepOpenKey.onClick = [this]
    {
        if (callbacks.setKeepOpen)
            callbacks.setKeepOpen (! keepOpen());
        keepOpenKey.selected = keepOpen();
        keepOpenKey.repaint();
    };

    loadKey.primary = true;
    // Without a getKeepOpen callback this is false.
    keepOpenKey.selected = keepOpen();

    keepOpenKey.setTooltip (tooltipText ("KEEP OPEN", "On: a click loads the preset and the list stays open, the arrow keys load as you go. Off: a click loads it and closes the list."));
    factoryKey.setTooltip (tooltipText ("FACTORY", "Show the factory presets."));
    userKey.setTooltip (tooltipText ("USER", "Show your own presets."));
    deleteKey.setTooltip (tooltipText ("DELETE", "Move the selected user preset to the recycle bin."));
    saveAsKey.setTooltip (tooltipText ("SAVE AS", "Save the current settings as a new user preset."));
    loadKey.setTooltip (tooltipText ("LOAD", "Load the selected preset and close the list."));

    for (auto* key : { &factoryKey, &userKey, &deleteKey, &saveAsKey, &loadKey })
        addAndMakeVisible (key);
    // Added hidden and shown only when the owner can change the keep-open mode.
    addChildComponent (keepOpenKey);
    keepOpenKey.setVisible (callbacks.setKeepOpen != nullptr);

    // Needed so keyPressed receives the arrows, Return and Escape once the search box loses focus.
    setWantsKeyboardFocus (true);

    // The initial selection is whatever the owner reports as current. refresh() then loads the
    // items that this key is looked up in.
    selectionKey = callbacks.currentKey ? callbacks.currentKey() : juce::String();
    refresh();
}

PresetBrowser::~PresetBrowser()
{
    // Detached first, so no text-change callback reaches a half-destroyed browser.
    searchBox.removeListener (this);
    // Its callback only holds a weak reference, so it then does nothing.
    prompt.deleteAndZero();
}

void PresetBrowser::refresh()
{
    // Replaces every item, which invalidates any pointer from selectedItem(); callers that go on
    // to load or close copy the item first.
    items = callbacks.items ? callbacks.items() : std::vector<Item>();

    // Parallel to items: matchesUpper reads searchFields[i] for items[i], so both must be rebuilt
    // together.
    searchFields.clear();
    searchFields.reserve (items.size());
    for (const auto& item : items)
        searchFields.push_back ({ item.name.toUpperCase(), item.category.toUpperCase(),
                                  item.description.toUpperCase(), item.tags.joinIntoString (" ").toUpperCase() });
    // A new version makes both the filter cache and the chip-count cache rebuild on their next
    // use.
    ++itemsVersion;

    favourites = callbacks.getFavourites ? callbacks.getFavourites() : juce::StringArray();
    favouritesChanged();

    // The selected chip falls back to "All" when a category disappears, for example after the last
    // preset in it is deleted.
    chips = buildChips();
    if (! chips.contains (selectedChip))
        selectedChip = "All";

    // Clamps the scroll so the last page stays full. For example, 50 visible rows and 10 rows on
    // screen give a scroll of at most 40, and a negative scroll becomes 0.
    const int size = (int) visibleIndices().size();
    scroll = scroll < 0 ? 0 : juce::jmin (scroll, juce::jmax (0, size - visibleRowCount()));
    updateKeys();
}

juce::StringArray PresetBrowser::buildChips() const
{
    // The fixed chips always come first, in this order.
    juce::StringArray result { "All", "Favourites", "Recent" };
    if (callbacks.showQuickStart)
        result.add ("Quick Start");

    // The owner's categories follow in the owner's order, skipping duplicates.
    for (const auto& category : callbacks.categories)
        if (! result.contains (category))
            result.add (category);

    // Then come factory categories not yet listed, in item order. User presets never add a chip,
    // and "Init" and empty categories are left out.
    for (const auto& item : items)
        if (! item.isUser && item.category != "Init" && item.category.isNotEmpty() && ! result.contains (item.category))
            result.add (item.category);

    // Moves "User" to the end exactly once, even if a category of that name was added above.
    result.removeString ("User");
    result.add ("User");
    return result;
}

juce::StringArray PresetBrowser::searchWords (const juce::String& text)
{
    juce::StringArray pieces;
    // Splits at single spaces; runs of spaces yield empty pieces, which the loop drops.
    pieces.addTokens (text.trim(), " ", "");

    juce::StringArray words;
    for (auto piece : pieces)
    {
        // Every leading '#' is stripped, so "#drums" and "##drums" both search for "drums", and a
        // lone "#" is dropped.
        while (piece.startsWithChar ('#'))
            piece = piece.substring (1);
        piece = piece.trim();
        if (piece.isNotEmpty())
            words.add (piece);
    }
    return words;
}

// The words are already upper-case, so the case-sensitive contains gives the same result as a
// case-insensitive search.
bool PresetBrowser::matchesUpper (int index, const juce::StringArray& upperWords) const
{
    const auto& f = searchFields[(size_t) index];
    for (const auto& word : upperWords)
        if (! (f.name.contains (word) || f.category.contains (word) || f.description.contains (word) || f.tags.contains (word)))
            return false;
    return true;
}

std::vector<int> PresetBrowser::filterIndices (const juce::String& chip, const juce::StringArray& upperWords,
                                               const juce::StringArray& favouriteKeys, const juce::StringArray& recentKeys) const
{
    std::vector<int> result;
    const int n = (int) items.size();

    // The Recent list follows the order of the recent keys, not the item order. Keys that match no
    // item are skipped.
    if (chip == "Recent")
    {
        for (const auto& recent : recentKeys)
            for (int i = 0; i < n; ++i)
                if (items[(size_t) i].hasKey (recent) && matchesUpper (i, upperWords))
                    result.push_back (i);
        return result;
    }

    for (int i = 0; i < n; ++i)
    {
        const auto& item = items[(size_t) i];
        bool member = false;
        // Any other chip is a category name and must equal the item's category exactly, including
        // case.
        if (chip == "All")
            member = true;
        else if (chip == "Favourites")
            member = favouriteKeys.contains (item.key());
        else if (chip == "Quick Start")
            member = item.quickStartOrder >= 0;
        else if (chip == "User")
            member = item.isUser;
        else
            member = item.category == chip;

        if (member && matchesUpper (i, upperWords))
            result.push_back (i);
    }

    // stable_sort keeps the item order among presets that share a quickStartOrder.
    if (chip == "Quick Start")
        std::stable_sort (result.begin(), result.end(), [this] (int a, int b)
                          { return items[(size_t) a].quickStartOrder < items[(size_t) b].quickStartOrder; });
    return result;
}

// Unlike visibleIndices, this applies no FACTORY / USER toggle and uses no cache.
std::vector<PresetBrowser::Item> PresetBrowser::filterItems (const juce::String& chip, const juce::String& searchText,
                                                             const juce::StringArray& favouriteKeys,
                                                             const juce::StringArray& recentKeys) const
{
    auto words = searchWords (searchText);
    for (auto& w : words)
        w = w.toUpperCase();

    std::vector<Item> result;
    for (int i : filterIndices (chip, words, favouriteKeys, recentKeys))
        result.push_back (items[(size_t) i]);
    return result;
}

juce::StringArray PresetBrowser::recents() const
{
    return callbacks.getRecents ? callbacks.getRecents() : juce::StringArray();
}

// All eight inputs are compared on each call. The recents are fetched from the owner each time, so
// a change there refilters the list without a refresh().
const std::vector<int>& PresetBrowser::visibleIndices() const
{
    auto recentKeys = recents();
    const auto text = searchBox.getText();
    auto& f = filtered;

    if (! (f.valid && f.itemsVersion == itemsVersion && f.favouritesVersion == favouritesVersion && f.chip == selectedChip
           && f.searchText == text && f.recents == recentKeys && f.showFactory == showFactory && f.showUser == showUser))
    {
        auto words = searchWords (text);
        for (auto& w : words)
            w = w.toUpperCase();

        f.indices = filterIndices (selectedChip, words, favourites, recentKeys);
        // The toggles are applied after the chip and search filter: a user row survives only with
        // USER on, and a factory row only with FACTORY on.
        f.indices.erase (std::remove_if (f.indices.begin(), f.indices.end(), [this] (int i)
                                         { return items[(size_t) i].isUser ? ! showUser : ! showFactory; }),
                         f.indices.end());

        f.valid = true;
        f.itemsVersion = itemsVersion;
        f.favouritesVersion = favouritesVersion;
        f.chip = selectedChip;
        f.searchText = text;
        f.recents = std::move (recentKeys);
        f.showFactory = showFactory;
        f.showUser = showUser;
    }
    return f.indices;
}

// Returns copies, so the result stays valid across a later refresh().
std::vector<PresetBrowser::Item> PresetBrowser::visibleItems() const
{
    std::vector<Item> result;
    for (int i : visibleIndices())
        result.push_back (items[(size_t) i]);
    return result;
}

// The counts ignore the search text and the toggles, so they change only with
// the items, the favourites, the recents or the chips.
const std::vector<int>& PresetBrowser::chipCounts() const
{
    // The empty word list makes matchesUpper true for every item, so each count is just the chip's
    // membership.
    auto recentKeys = recents();
    auto& c = counts;
    if (! (c.itemsVersion == itemsVersion && c.favouritesVersion == favouritesVersion && c.chips == chips && c.recents == recentKeys))
    {
        c.counts.clear();
        for (const auto& chip : chips)
            c.counts.push_back ((int) filterIndices (chip, {}, favourites, recentKeys).size());
        c.itemsVersion = itemsVersion;
        c.favouritesVersion = favouritesVersion;
        c.chips = chips;
        c.recents = std::move (recentKeys);
    }
    return c.counts;
}

// A name that is not a current chip counts 0.
int PresetBrowser::chipCount (const juce::String& chip) const
{
    const int i = chips.indexOf (chip);
    return i < 0 ? 0 : chipCounts()[(size_t) i];
}

// Scans all items, not only the visible ones, so a selection hidden by the filter still enables
// LOAD and shows in the footer.
const PresetBrowser::Item* PresetBrowser::selectedItem() const
{
    for (const auto& item : items)
        if (item.hasKey (selectionKey))
            return &item;
    return nullptr;
}

bool PresetBrowser::isFavourite (const Item& item) const
{
    return favourites.contains (item.key());
}

// False when the owner supplies no getter.
bool PresetBrowser::keepOpen() const
{
    return callbacks.getKeepOpen && callbacks.getKeepOpen();
}

// Only the key is stored; the row highlight and the keys follow from it on the next paint.
void PresetBrowser::select (const Item& item)
{
    selectionKey = item.key();
    updateKeys();
}

// Re-syncs the toggle looks and enables DELETE for a selected user preset and LOAD for any
// selection.
void PresetBrowser::updateKeys()
{
    factoryKey.selected = showFactory;
    userKey.selected = showUser;
    const auto* sel = selectedItem();
    deleteKey.setEnabled (sel != nullptr && sel->isUser);
    loadKey.setEnabled (sel != nullptr);
    factoryKey.repaint();
    userKey.repaint();
    repaint();
}

// The copy is needed because load may call back into refresh(), which would free the item that sel
// points to.
void PresetBrowser::loadSelected()
{
    const auto* sel = selectedItem();
    if (sel == nullptr || ! callbacks.load)
        return;

    const Item copy = *sel;
    callbacks.load (copy);
    repaint();
}

void PresetBrowser::favouritesChanged()
{
    ++favouritesVersion;
}

// Updates the local list at once so the star repaints without a refresh(), then hands the whole
// list to the owner.
void PresetBrowser::toggleFavourite (const Item& item)
{
    const auto key = item.key();
    if (favourites.contains (key))
        favourites.removeString (key);
    else
        favourites.add (key);
    favouritesChanged();

    if (callbacks.setFavourites)
        callbacks.setFavourites (favourites);
    repaint();
}

// Unknown chips are ignored. A new chip always starts from its first row.
void PresetBrowser::selectChip (const juce::String& chip)
{
    if (! chips.contains (chip))
        return;
    selectedChip = chip;
    scroll = 0;
    repaint();
}

// on || !showUser keeps at least one toggle lit. For example, with USER off, turning FACTORY off
// leaves it on.
void PresetBrowser::setShowFactory (bool on)
{
    showFactory = on || ! showUser;
    scroll = 0;
    updateKeys();
}

void PresetBrowser::setShowUser (bool on)
{
    showUser = on || ! showFactory;
    scroll = 0;
    updateKeys();
}

bool PresetBrowser::keyPressed (const juce::KeyPress& key)
{
    // Runs first, so a scroll reset from new search text happens before the arrows move from it.
    followSearchText();
    if (key.isKeyCode (juce::KeyPress::escapeKey) && isPlain (key) && callbacks.close)
    {
        callbacks.close();
        return true;
    }

    const auto& vis = visibleIndices();
    if (vis.empty())
        return false;

    const int size = (int) vis.size();
    // i == size marks a selection that is not in the visible list.
    int i = size;
    for (int k = 0; k < size; ++k)
        if (items[(size_t) vis[(size_t) k]].hasKey (selectionKey))
        {
            i = k;
            break;
        }

    const bool up = key.isKeyCode (juce::KeyPress::upKey);
    const bool down = key.isKeyCode (juce::KeyPress::downKey);
    if ((up || down) && isPlain (key))
    {
        // With no visible selection, either arrow picks the first row. Otherwise it moves one row
        // and clamps at the ends: Up on row 0 stays on row 0.
        const int m = i == size ? 0 : juce::jlimit (0, size - 1, up ? i - 1 : i + 1);
        // Copied: a load may refresh the list underneath.
        const Item target = items[(size_t) vis[(size_t) m]];
        select (target);
        if (keepOpen())
            loadSelected();

        // Scrolls just enough to show row m. For example, with 10 rows on screen, m = 15 and
        // scroll = 3 give low = 6, so scroll becomes 6; with m = 2 and scroll = 6, scroll becomes
        // 2.
        const int low = juce::jmax (0, m - visibleRowCount() + 1);
        scroll = scroll < low ? low : juce::jmin (scroll, m);
        repaint();
        return true;
    }

    // Modified arrows are passed on unhandled.
    if (up || down)
        return false;

    // Return always closes after loading, whatever the keep-open mode.
    if (key.isKeyCode (juce::KeyPress::returnKey) && isPlain (key))
    {
        loadSelected();
        if (callbacks.close)
            callbacks.close();
        return true;
    }

    return false;
}

void PresetBrowser::textEditorTextChanged (juce::TextEditor&)
{
    scroll = 0;
    searchTextSeen = searchBox.getText();
    repaint();
}

// The text box tells its listeners a message later than it repaints, so a paint
// or an event can see the new text first; it starts from the top as the
// listener would.
void PresetBrowser::followSearchText()
{
    if (searchBox.getText() != searchTextSeen)
    {
        searchTextSeen = searchBox.getText();
        scroll = 0;
    }
}

void PresetBrowser::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    if (callbacks.close)
        callbacks.close();
}

// act wraps each action so it runs only while the browser still exists. It passes the item
// captured by value, not a pointer into items.
juce::PopupMenu PresetBrowser::rowMenu (const Item& item)
{
    juce::PopupMenu menu;
    // Actions run after the menu closed; the browser may be gone by then.
    juce::Component::SafePointer<PresetBrowser> self (this);
    const auto act = [self, item] (auto fn)
    {
        return [self, item, fn]
        {
            if (auto* b = self.getComponent())
                fn (*b, item);
        };
    };

    menu.addSectionHeader (item.name);
    menu.addItem ("Load", act ([] (PresetBrowser& b, const Item& i)
    {
        if (b.callbacks.load)
            b.callbacks.load (i);
        b.repaint();
    }));
    menu.addItem (isFavourite (item) ? "Remove from favourites" : "Add to favourites",
                  act ([] (PresetBrowser& b, const Item& i) { b.toggleFavourite (i); }));

    // Only user presets can be edited, renamed, deleted or revealed; edit and show entries appear
    // only if the owner supplies them.
    if (item.isUser)
    {
        menu.addSeparator();
        if (callbacks.editMeta)
            menu.addItem ("Edit category / tags...", act ([] (PresetBrowser& b, const Item& i)
            {
                if (b.callbacks.editMeta)
                    b.callbacks.editMeta (i);
            }));
        menu.addItem ("Rename...", act ([] (PresetBrowser& b, const Item& i) { b.rename (i); }));
        menu.addItem ("Delete...", act ([] (PresetBrowser& b, const Item& i) { b.remove (i); }));
        if (callbacks.showInFolder)
            menu.addItem ("Show in folder", act ([] (PresetBrowser& b, const Item& i)
            {
                if (b.callbacks.showInFolder)
                    b.callbacks.showInFolder (i);
            }));
    }
    else if (callbacks.setHidden && item.category != "Init")
    {
        menu.addSeparator();
        menu.addItem (item.hidden ? "Unhide" : "Hide", act ([] (PresetBrowser& b, const Item& i)
        {
            if (b.callbacks.setHidden)
                b.callbacks.setHidden (i, ! i.hidden);
            // The hidden flag comes from the items, so the list must be reloaded for the change to
            // show.
            b.refresh();
        }));
    }
    return menu;
}

void PresetBrowser::showPrompt (juce::AlertWindow* window, std::function<void (int)> onResult)
{
    // One prompt at a time: a new one replaces one still open.
    prompt.deleteAndZero();
    // The SafePointer clears itself if the window is deleted elsewhere, so deleteAndZero never
    // frees it twice.
    prompt = window;

    // The keyboard is given back before the result is acted on, so the arrows
    // and Return work on the list again at once.
    showDialog (window, this, std::move (onResult));
}

juce::AlertWindow* PresetBrowser::makePrompt (const juce::String& title, const juce::String& message)
{
    // Passing the browser as the associated component ties the window to it; the window also takes
    // the browser's look-and-feel.
    auto* window = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, this);
    window->setLookAndFeel (&getLookAndFeel());
    return window;
}

void PresetBrowser::remove (const Item& item)
{
    // Result 1 means Delete and 0 means Cancel; Escape maps to Cancel.
    auto* window = makePrompt ("Delete preset", "Move \"" + item.name + "\" to the recycle bin?");
    window->addButton ("Delete", 1);
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // No shortcut, and never the focused key either.
    neverFocusButton (*window, "Delete");

    juce::Component::SafePointer<PresetBrowser> self (this);
    // Only result 1 acts. The list is reloaded even if the owner's remove reports failure.
    showPrompt (window, [self, item] (int result)
    {
        auto* b = self.getComponent();
        if (b == nullptr || result != 1)
            return;
        if (b->callbacks.remove)
            b->callbacks.remove (item);
        b->refresh();
    });
}

void PresetBrowser::rename (const Item& item)
{
    // Return confirms and Escape cancels; the field starts with the current name.
    auto* window = makePrompt ("Rename preset", "New name:");
    window->addTextEditor ("name", item.name, {});
    window->addButton ("Rename", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    juce::Component::SafePointer<PresetBrowser> self (this);
    juce::Component::SafePointer<juce::AlertWindow> alert (window);
    // The alert SafePointer is checked too, because the text must be read from the window after it
    // was dismissed.
    showPrompt (window, [self, alert, item] (int result)
    {
        auto* b = self.getComponent();
        if (b == nullptr || alert == nullptr || result != 1)
            return;

        const auto newName = alert->getTextEditorContents ("name").trim();
        // Blank names, unchanged names and a missing callback end the prompt without calling the
        // owner.
        if (newName.isEmpty() || newName == item.name || ! b->callbacks.rename)
            return;

        const auto renamed = b->callbacks.rename (item, newName);
        // Only user presets can be renamed, so a selected renamed preset keeps its selection under
        // "U:" plus the name the owner actually used.
        if (renamed.isNotEmpty() && item.hasKey (b->selectionKey))
            b->selectionKey = "U:" + renamed;
        b->refresh();
    });

    // Typing goes straight into the name.
    if (auto* editor = window->getTextEditor ("name"))
        editor->grabKeyboardFocus();
}
} // namespace kest
