/*
 * Tests the preset browser through its Callbacks: the fixture keeps the preset list, favourite and
 * recent keys and the current key as members, and the callbacks read them live, so a test changes
 * a member and calls refresh to make the browser follow. Items are keyed "F:" for factory and "U:"
 * for user presets, followed by the name, and loads, closes, keep-open and stored favourites are
 * gathered in a Calls record. Keys are found among the browser's children by their text, and mouse
 * and key events are delivered by calling its handlers directly.
 */
#include "kit/glass/GlassButton.h"
#include "kit/presets/PresetBrowser.h"
#include "tests/support/JuceTestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>

// The browser's model without a window: chips, filtering, search words, toggles,
// keys and geometry at the editor's size. Mouse, menus and prompts are tested in
// real windows (tests/gui/browser).
namespace
{
using Browser = kest::PresetBrowser;
using Item = Browser::Item;

// quickStartOrder -1 keeps an item out of Quick Start; others are ranked by it, ties kept in list
// order (Vocal Limit before Bus Punch, both 1).
Item factory (const char* name, const char* category, int quickStart = -1, const char* description = "",
              juce::StringArray tags = {})
{
    Item i;
    i.name = name;
    i.category = category;
    i.quickStartOrder = quickStart;
    i.description = description;
    i.tags = tags;
    return i;
}

Item user (const char* name, const char* category, juce::StringArray tags = {}, const char* description = "")
{
    auto i = factory (name, category, -1, description, tags);
    i.isUser = true;
    return i;
}

juce::String names (const std::vector<Item>& list)
{
    juce::StringArray n;
    for (const auto& i : list)
        n.add (i.name);
    return n.joinIntoString (",");
}

struct Calls
{
    juce::StringArray loaded;
    int closes = 0;
    // Starts as "none" so a test can tell whether setFavourites was ever called.
    juce::StringArray storedFavourites { "none" };
    bool keepOpen = false;
};

class PresetBrowserTest : public ::testing::Test
{
protected:
    // Order matters: "All" shows the items in this order, and "Extra" and "Live" are categories
    // that appear only here.
    std::vector<Item> list {
        factory ("Init", "Init"),
        factory ("Drum Bus Slam", "Drums", 2, "Hard slam", { "drums", "bus" }),
        factory ("Room Nuke", "Drums", 0, "Room mics", { "room" }),
        factory ("Vocal Limit", "Vocal", 1, "Loud words", { "vocal" }),
        factory ("Bus Punch", "Mix Bus", 1, "", { "bus", "glue" }),
        factory ("Odd One", "Extra"),
        user ("Kick Tight", "Drums", { "kick", "tight" }, "My kick"),
        user ("Kick Soft", "Live", { "kick" }),
        user ("Vox", "User"),
    };
    juce::StringArray favouriteKeys { "F:Room Nuke", "U:Vox" };
    // "F:Nope" names no item; Recent skips it and keeps the keys' order, giving "Kick Soft,Init".
    juce::StringArray recentKeys { "U:Kick Soft", "F:Nope", "F:Init" };
    Calls calls;
    juce::String current { "F:Room Nuke" };

    Browser::Callbacks makeCallbacks (bool withKeepOpen = true)
    {
        Browser::Callbacks c;
        c.items = [this] { return list; };
        c.categories = { "Drums", "Vocal", "User", "Mix Bus" };
        c.showQuickStart = true;
        c.extraColumnTitle = "MODE";
        c.getFavourites = [this] { return favouriteKeys; };
        c.setFavourites = [this] (const juce::StringArray& keys) { calls.storedFavourites = keys; };
        c.getRecents = [this] { return recentKeys; };
        c.currentKey = [this] { return current; };
        // Records item.key(), so expectations use the "F:" and "U:" form.
        c.load = [this] (const Item& i) { calls.loaded.add (i.key()); };
        c.close = [this] { ++calls.closes; };
        c.getKeepOpen = [this] { return calls.keepOpen; };
        // Without setKeepOpen the browser hides its KEEP OPEN key.
        if (withKeepOpen)
            c.setKeepOpen = [this] (bool on) { calls.keepOpen = on; };
        return c;
    }

    std::unique_ptr<Browser> make (bool withKeepOpen = true)
    {
        auto b = std::make_unique<Browser> (makeCallbacks (withKeepOpen));
        // 1560 x 560 is the editor's size, which all geometry expectations below assume.
        b->setBounds (0, 0, 1560, 560);
        return b;
    }

    static kest::GlassButton& key (Browser& b, const juce::String& text)
    {
        for (auto* child : b.getChildren())
            if (auto* button = dynamic_cast<kest::GlassButton*> (child); button != nullptr && button->getButtonText() == text)
                return *button;
        // Throws so a missing key fails the test instead of returning a reference to nothing.
        throw std::runtime_error ("no key");
    }

    // A press handed straight to the browser (the window tests go through the peer).
    static void pressMouse (Browser& b, juce::Point<float> at)
    {
        const auto now = juce::Time::getCurrentTime();
        // The press point serves as both the current and the mouse-down position, with the left
        // button and a click count of 1.
        b.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                                       juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &b, &b,
                                       now, at, now, 1, false));
    }

    static void moveMouse (Browser& b, juce::Point<float> at)
    {
        const auto now = juce::Time::getCurrentTime();
        // No modifiers and a click count of 0: a plain move.
        b.mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                       0.0f, &b, &b, now, at, now, 0, false));
    }

    static bool press (Browser& b, int keyCode, juce::ModifierKeys mods = {})
    {
        // Returns keyPressed's result: true when the browser used the key.
        return b.keyPressed (juce::KeyPress (keyCode, mods, 0));
    }
};
} // namespace

TEST_F (PresetBrowserTest, SearchWords)
{
    // Words split on spaces only; empty words vanish, every leading '#' is stripped (so "##a" is
    // "a" and a lone "#" is dropped), a trailing '#' stays and case is kept.
    const std::pair<const char*, const char*> cases[] = {
        { "  #Drums  kick", "Drums|kick" },
        { "##a # b#", "a|b#" },
        { "", "" },
        { "   ", "" },
        { "#", "" },
        { "MiXeD", "MiXeD" },
        { "a\tb", "a\tb" }, // only spaces split
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (Browser::searchWords (text).joinIntoString ("|"), expected) << text;
}

TEST_F (PresetBrowserTest, ItemMatchesEveryWordInSomeField)
{
    const auto item = user ("Kick Tight", "Drums", { "punchy", "low end" }, "For the kick mic");
    // Each word must occur, ignoring case, in one field on its own: "ylow" fails although "punchy"
    // and "low end" are neighbouring tags, "tight#" keeps its '#', and "#drums" becomes "drums"
    // and matches the category.
    const std::pair<const char*, bool> cases[] = {
        { "", true },        { "kick", true },  { "DRUMS", true },     { "mic", true },  { "end", true },
        { "ylow", false },   { "kick drums punchy", true }, { "kick snare", false }, { "tight#", false },
        { "punchy low", true }, { "#drums kick", true },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (item.matches (Browser::searchWords (text)), expected) << text;
}

TEST_F (PresetBrowserTest, ChipsAndFiltering)
{
    auto b = make();
    // Categories first, then factory categories not yet named, no "Init", "User" last.
    EXPECT_EQ (b->getChips().joinIntoString ("|"), "All|Favourites|Recent|Quick Start|Drums|Vocal|Mix Bus|Extra|User");

    struct Case
    {
        const char* chip;
        const char* search;
        const char* expected;
    };
    // Chip filters compare categories exactly, so "drums" matches nothing; Recent and the other
    // special chips still apply the search.
    const Case cases[] = {
        { "All", "", "Init,Drum Bus Slam,Room Nuke,Vocal Limit,Bus Punch,Odd One,Kick Tight,Kick Soft,Vox" },
        { "All", "  #Drums  kick", "Kick Tight" },
        { "All", "bus", "Drum Bus Slam,Bus Punch" },
        { "All", "BUS glue", "Bus Punch" },
        { "Favourites", "", "Room Nuke,Vox" },
        { "Recent", "", "Kick Soft,Init" },
        { "Recent", "kick", "Kick Soft" },
        { "Quick Start", "", "Room Nuke,Vocal Limit,Bus Punch,Drum Bus Slam" },
        { "User", "", "Kick Tight,Kick Soft,Vox" },
        { "Drums", "", "Drum Bus Slam,Room Nuke,Kick Tight" },
        { "drums", "", "" },
        { "Live", "", "Kick Soft" }, // a user category makes no chip, but filters exactly
        { "Nothing", "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (names (b->filterItems (c.chip, c.search, favouriteKeys, recentKeys)), c.expected) << c.chip << " / " << c.search;

    // A user preset filed under "User" or another category adds no chip; "User" stays last.
    list.push_back (user ("Mine", "Brand New"));
    b->refresh();
    EXPECT_FALSE (b->getChips().contains ("Brand New"));
    EXPECT_EQ (b->getChips()[b->getChips().size() - 1], "User");
}

TEST_F (PresetBrowserTest, VisibleListFollowsChipSearchAndToggles)
{
    auto b = make();
    EXPECT_EQ (b->visibleItems().size(), list.size());

    b->getSearchBox().setText ("kick", true);
    EXPECT_EQ (names (b->visibleItems()), "Kick Tight,Kick Soft");

    auto& factoryKey = key (*b, "FACTORY");
    auto& userKey = key (*b, "USER");
    // Both toggles start lit; they are GlassButtons found by their text, and onClick is called
    // directly.
    EXPECT_TRUE (factoryKey.selected && userKey.selected);

    userKey.onClick();
    EXPECT_FALSE (b->isShowingUser());
    // The search matches only user presets, so with USER off nothing is left.
    EXPECT_EQ (names (b->visibleItems()), "");
    // The only lit toggle stays lit.
    factoryKey.onClick();
    EXPECT_TRUE (b->isShowingFactory());
    EXPECT_FALSE (b->isShowingUser());
    EXPECT_TRUE (factoryKey.selected);
    EXPECT_FALSE (userKey.selected);

    b->getSearchBox().clear();
    // The empty text is set with notification so the browser filters again.
    b->getSearchBox().setText ("", true);
    // USER is still off: the six factory presets show.
    EXPECT_EQ (b->visibleItems().size(), 6u);
    userKey.onClick();
    factoryKey.onClick();
    // USER on and FACTORY off leaves only the three user presets; the next click lights FACTORY
    // again.
    EXPECT_EQ (names (b->visibleItems()), "Kick Tight,Kick Soft,Vox");
    factoryKey.onClick();

    // Counts ignore the search and the toggles, and follow the favourites.
    b->getSearchBox().setText ("vocal", true);
    userKey.onClick();
    EXPECT_EQ (b->chipCount ("All"), 9);
    EXPECT_EQ (b->chipCount ("Favourites"), 2);
    EXPECT_EQ (b->chipCount ("Recent"), 2);
    EXPECT_EQ (b->chipCount ("Quick Start"), 4);
    favouriteKeys.add ("F:Init");
    // Favourites are read through the callback on refresh, so the count changes only after it.
    b->refresh();
    EXPECT_EQ (b->chipCount ("Favourites"), 3);
    recentKeys.insert (0, "F:Bus Punch");
    // No refresh here, yet the Recent count follows at once: Bus Punch, Kick Soft and Init, with
    // "F:Nope" still skipped.
    EXPECT_EQ (b->chipCount ("Recent"), 3);
}

TEST_F (PresetBrowserTest, SelectionKeysAndRefresh)
{
    auto b = make();
    // The selection starts at the current key; LOAD works for it but DELETE is off, the selection
    // being a factory preset.
    EXPECT_EQ (b->getSelectionKey(), "F:Room Nuke");
    EXPECT_TRUE (key (*b, "LOAD").isEnabled());
    EXPECT_FALSE (key (*b, "DELETE").isEnabled());
    EXPECT_TRUE (key (*b, "LOAD").primary);

    // A selection matching nothing leaves LOAD and DELETE off until a row is chosen.
    current = "U:Gone";
    auto other = make();
    EXPECT_EQ (other->selectedItem(), nullptr);
    EXPECT_FALSE (key (*other, "LOAD").isEnabled());
    EXPECT_FALSE (key (*other, "DELETE").isEnabled());

    // A vanished chip falls back to "All"; one that stays keeps its place and the search.
    const auto chipPoint = [&b] (const char* chip) { return juce::Point<float> (100.0f, 120.0f + 31.0f * (float) b->getChips().indexOf (chip)); };
    b->getSearchBox().setText ("x", true);
    pressMouse (*b, chipPoint ("Drums"));
    EXPECT_EQ (b->getSelectedChip(), "Drums");
    list.erase (list.begin() + 3); // "Vocal Limit": "Vocal" is among the given categories and stays
    b->refresh();
    EXPECT_EQ (b->getSelectedChip(), "Drums");
    EXPECT_EQ (b->getSearchBox().getText(), "x");

    pressMouse (*b, chipPoint ("Extra"));
    EXPECT_EQ (b->getSelectedChip(), "Extra");
    list.erase (list.begin() + 4); // "Odd One", the only "Extra"
    b->refresh();
    EXPECT_EQ (b->getSelectedChip(), "All");
    EXPECT_FALSE (b->getChips().contains ("Extra"));
    EXPECT_EQ (b->getSearchBox().getText(), "x");
}

TEST_F (PresetBrowserTest, ArrowsReturnAndEscape)
{
    current = "";
    auto b = make();
    const auto plain = juce::ModifierKeys();

    // Nothing selected in view: both arrows go to the first row.
    EXPECT_TRUE (press (*b, juce::KeyPress::upKey));
    EXPECT_EQ (b->getSelectionKey(), "F:Init");
    // Up on the first row stays there.
    EXPECT_TRUE (press (*b, juce::KeyPress::upKey));
    EXPECT_EQ (b->getSelectionKey(), "F:Init");
    EXPECT_TRUE (calls.loaded.isEmpty());

    EXPECT_TRUE (press (*b, juce::KeyPress::downKey));
    EXPECT_EQ (b->getSelectionKey(), "F:Drum Bus Slam");
    // Arrows with shift or command are not taken and leave the selection where it was.
    EXPECT_FALSE (press (*b, juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier));
    EXPECT_FALSE (press (*b, juce::KeyPress::downKey, juce::ModifierKeys::commandModifier));
    EXPECT_EQ (b->getSelectionKey(), "F:Drum Bus Slam");

    // With keep-open the arrows load as they move, also on the first row.
    calls.keepOpen = true;
    press (*b, juce::KeyPress::upKey);
    press (*b, juce::KeyPress::upKey);
    // Each arrow loads, even the second up, which cannot move past the first row, so Init is
    // loaded twice.
    EXPECT_EQ (calls.loaded.joinIntoString ("|"), "F:Init|F:Init");

    // Return loads and closes, keep-open or not.
    EXPECT_TRUE (press (*b, juce::KeyPress::returnKey, plain));
    // Two loads from the arrows and one from Return.
    EXPECT_EQ (calls.loaded.size(), 3);
    EXPECT_EQ (calls.closes, 1);
    // Return with alt is not taken.
    EXPECT_FALSE (press (*b, juce::KeyPress::returnKey, juce::ModifierKeys::altModifier));

    EXPECT_TRUE (press (*b, juce::KeyPress::escapeKey));
    EXPECT_EQ (calls.closes, 2);
    EXPECT_FALSE (press (*b, juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier));

    // Arrows scroll the target into view.
    for (int i = 0; i < 8; ++i)
        press (*b, juce::KeyPress::downKey);
    EXPECT_EQ (b->getSelectionKey(), "U:Vox");
    // Eight downs from Init reach Vox, the ninth and last row; with eight rows in view, a scroll
    // of 1 brings it in.
    EXPECT_EQ (b->getScroll(), 1);

    // An empty list takes no arrows or Return; Escape still closes.
    b->getSearchBox().setText ("zzz", true);
    EXPECT_FALSE (press (*b, juce::KeyPress::downKey));
    EXPECT_FALSE (press (*b, juce::KeyPress::returnKey));
    EXPECT_TRUE (press (*b, juce::KeyPress::escapeKey));
}

TEST_F (PresetBrowserTest, KeepOpenKey)
{
    auto b = make();
    // The key's lit state follows getKeepOpen; clicking it calls setKeepOpen and lights it.
    auto& keepOpen = key (*b, "KEEP OPEN");
    EXPECT_TRUE (keepOpen.isVisible());
    EXPECT_FALSE (keepOpen.selected);
    keepOpen.onClick();
    EXPECT_TRUE (calls.keepOpen);
    EXPECT_TRUE (keepOpen.selected);

    auto without = make (false);
    EXPECT_FALSE (key (*without, "KEEP OPEN").isVisible());
}

TEST_F (PresetBrowserTest, GeometryAtTheEditorSize)
{
    for (int i = 0; i < 12; ++i)
        list.push_back (user (("Extra " + juce::String (i)).toRawUTF8(), "User"));
    auto b = make();
    // The nine base presets plus twelve more: 21, more than fit.
    ASSERT_EQ (b->visibleItems().size(), 21u);

    EXPECT_EQ (b->visibleRowCount(), 8);
    // The bottom keys are aligned to the right with 10 px gaps; LOAD ends at 1532, 28 px from the
    // edge, the same margin where the search box starts.
    EXPECT_EQ (key (*b, "KEEP OPEN").getBounds(), juce::Rectangle<int> (1044, 510, 124, 36));
    EXPECT_EQ (key (*b, "DELETE").getBounds(), juce::Rectangle<int> (1178, 510, 100, 36));
    EXPECT_EQ (key (*b, "SAVE AS...").getBounds(), juce::Rectangle<int> (1288, 510, 124, 36));
    EXPECT_EQ (key (*b, "LOAD").getBounds(), juce::Rectangle<int> (1422, 510, 110, 36));
    EXPECT_EQ (key (*b, "FACTORY").getBounds(), juce::Rectangle<int> (1340, 58, 92, 34));
    EXPECT_EQ (key (*b, "USER").getBounds(), juce::Rectangle<int> (1440, 58, 92, 34));
    EXPECT_EQ (b->getSearchBox().getBounds(), juce::Rectangle<int> (28, 58, 1296, 34));

    // Rows start at y 140 with a 40 px pitch and 38 px of hit area, so 178 to 180 is a gap (-1); x
    // counts from 262 up to, not including, 1522; y 460, past the eighth visible row, hits
    // nothing.
    const std::pair<juce::Point<float>, int> hits[] = {
        { { 262.0f, 140.0f }, 0 },   { { 261.9f, 150.0f }, -1 }, { { 1521.9f, 150.0f }, 0 },
        { { 1522.0f, 150.0f }, -1 }, { { 400.0f, 177.9f }, 0 },  { { 400.0f, 178.0f }, -1 },
        { { 400.0f, 179.9f }, -1 },  { { 400.0f, 180.0f }, 1 },  { { 400.0f, 457.9f }, 7 },
        { { 400.0f, 460.0f }, -1 },  { { 400.0f, 139.9f }, -1 },
    };
    for (const auto& [point, expected] : hits)
        EXPECT_EQ (b->rowAt (point), expected) << point.toString();
}

TEST_F (PresetBrowserTest, FirstLayoutShowsTheSelectionAsTheThirdRow)
{
    for (int i = 0; i < 12; ++i)
        list.push_back (user (("Extra " + juce::String (i)).toRawUTF8(), "User"));
    // The first layout scrolls to the selection's index minus 2, kept between 0 and 21 - 8 = 13:
    // Kick Soft, index 7, gives 5; Drum Bus Slam, index 1, would give -1 and stays 0; Extra 11,
    // index 20, would give 18 and stops at 13.
    const std::pair<const char*, int> cases[] = {
        { "U:Kick Soft", 5 }, // the eighth item
        { "U:Extra 1", 8 },   // the tenth... of 21 shown, scroll = index - 2
        { "F:Init", 0 },
        { "F:Drum Bus Slam", 0 },
        { "U:Extra 11", 13 }, // the last: the clamp wins
        { "", 0 },
    };
    for (const auto& [selection, expected] : cases)
    {
        current = selection;
        auto b = make();
        EXPECT_EQ (b->getScroll(), expected) << selection;
    }
}

// The browser searches upper-cased copies of the fields; the result must be the
// same as the case-ignoring search of Item::matches, letters outside ASCII included.
TEST_F (PresetBrowserTest, FastSearchEqualsItemMatches)
{
    const char* texts[] = { "Caf\xc3\xa9", "CAF\xc3\x89", "Stra\xc3\x9f" "e", "STRASSE", "\xe1\xba\x9e", "\xce\xa3\xce\xb9\xce\xb3\xce\xbc\xce\xb1",
                            "\xcf\x83\xce\xb9\xce\xb3\xce\xbc\xce\xb1\xcf\x82", "\xc4\xb0stanbul", "\xc4\xb1", "\xe2\x84\xaa" "elvin", "kelvin",
                            "\xef\xbc\xa1\xef\xbc\xa2", "\xef\xbd\x81\xef\xbd\x82", "Kick", "#bus", "mid side", "x" };
    list.clear();
    for (int i = 0; i < juce::numElementsInArray (texts); ++i)
    {
        // Category, tag and description come from texts 3, 5 and 7 places further on, so every
        // string turns up in every field somewhere in the list.
        auto item = user (texts[i], texts[(i + 3) % juce::numElementsInArray (texts)], { texts[(i + 5) % juce::numElementsInArray (texts)] },
                          texts[(i + 7) % juce::numElementsInArray (texts)]);
        list.push_back (item);
    }
    auto b = make();

    for (const auto* a : texts)
        for (const auto* c : { "", " ", "\xc3\xa9", "SS", "\xcf\x82", "k" })
        {
            const auto text = juce::String::fromUTF8 (a) + " " + juce::String::fromUTF8 (c);
            std::vector<Item> expected;
            for (const auto& item : list)
                if (item.matches (Browser::searchWords (text)))
                    expected.push_back (item);
            // The "All" chip with no favourites or recents must give exactly the items the
            // one-by-one matches check picked, in the same order.
            EXPECT_EQ (names (b->filterItems ("All", text, {}, {})), names (expected)) << text;
        }
}

TEST_F (PresetBrowserTest, RowTooltipIsTheDescriptionUnderTheMouse)
{
    auto b = make();
    EXPECT_EQ (b->getTooltip(), "");
    // 140 + 40 + 10 lies inside the second row, Drum Bus Slam, whose description becomes the
    // tooltip.
    moveMouse (*b, { 700.0f, 140.0f + 40.0f + 10.0f }); // row 1
    EXPECT_EQ (b->getTooltip(), "Hard slam");
    // The fifth row, Bus Punch, has an empty description, so the tooltip is empty.
    moveMouse (*b, { 700.0f, 140.0f + 40.0f * 4 + 10.0f }); // row 4: no description
    EXPECT_EQ (b->getTooltip(), "");
    moveMouse (*b, { 100.0f, 120.0f }); // a chip
    EXPECT_EQ (b->getTooltip(), "");
    moveMouse (*b, { 700.0f, 140.0f + 40.0f * 2 + 10.0f });
    EXPECT_EQ (b->getTooltip(), "Room mics");
    // Leaving the browser clears the tooltip that the last move set.
    b->mouseExit ({ juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, b.get(), b.get(),
                    juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 0, false });
    EXPECT_EQ (b->getTooltip(), "");
}
