/*
 * Checks the preset browser feed that presetCallbacks builds for a VamorProcessor: factory and
 * user rows with their keys, chips and summaries, hidden presets, favourites and recents, and
 * renaming and deleting user files. Each test starts from an empty user folder and trash, a
 * cleared UserPresetCache and empty favourites, recents and hidden lists, so the 19 factory
 * presets are the whole list unless a test saves more. Rows come from callbacks.items(), user
 * files are written with save, writePresetFile or raw streams, and results are checked through the
 * rows, the stored settings or the files on disk. Row keys are "F:" or "U:" followed by the preset
 * name.
 */
#include "core/VamorProcessor.h"
#include "core/presets/PresetStore.h"
#include "core/presets/Trash.h"
#include "core/presets/UserPresetCache.h"
#include "editor/PresetCallbacks.h"
#include "kit/graphics/Palette.h"
#include "tests/support/JuceTestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

using namespace corvane;
using namespace corvane::ui;
using Item = kest::PresetBrowser::Item;

namespace
{
// The separator presetSummary puts between fields; plainSummary and the factory cases swap it for
// " | ".
const juce::String dot (juce::CharPointer_UTF8 (" \xc2\xb7 "));

// The summary with " | " for the middle dots, so expectations read plainly.
juce::String plainSummary (const BrowserEntry& e)
{
    return presetSummary (e).replace (dot, " | ");
}

class BrowserFeedTest : public ::testing::Test
{
protected:
    void SetUp() override { reset(); }
    // One test installs a reader that captures a local counter, so the reader is cleared here
    // before the shared cache outlives that test.
    void TearDown() override
    {
        UserPresetCache::shared().setReader ({});
        reset();
    }

    // Shared by SetUp and TearDown so no preset files, trash, cached records or stored lists carry
    // over between tests; the show-hidden switch is turned off so hidden factory presets drop out
    // of items().
    static void reset()
    {
        userPresetsFolder().deleteRecursively();
        homeTrashFolder().deleteRecursively();
        UserPresetCache::shared().clear();
        for (const char* key : { "favourites", "recentPresets", "hiddenPresets" })
            writeListSetting (key, {});
        setShowHiddenPresets (false);
    }

    // Writes a user preset through writeUserPreset with the given metadata and amount and a mode
    // of 1.0, fails the test unless the result is saved, and returns its file. With mode 1.0 these
    // presets show the EXPAND chip, and the default amount 2.0 gives a summary starting "AMT 2.0".
    static juce::File save (const juce::String& name, const PresetMeta& meta = {}, double amount = 2.0)
    {
        PresetRecord record { name, meta, {} };
        record.values.set ("amount", amount);
        record.values.set ("mode", 1.0);
        juce::String saved;
        EXPECT_EQ (writeUserPreset (record, true, saved), saveResult::saved);
        return userPresetFile (name);
    }

    // Asks the callbacks for a new listing on every call, so each call sees changes made since the
    // last one.
    std::vector<Item> items() { return callbacks.items(); }

    // The returned pointer points into list, so it is valid only while that vector lives; null
    // when no row has the key.
    static const Item* find (const std::vector<Item>& list, const juce::String& key)
    {
        for (const auto& item : list)
            if (item.key() == key)
                return &item;
        return nullptr;
    }

    // Every field, one row per line.
    static juce::String describe (const std::vector<Item>& list)
    {
        // Joining every field lets two listings be compared as one string, so any field that
        // differs shows up in the failure message.
        juce::StringArray lines;
        for (const auto& i : list)
            lines.add (juce::StringArray { i.isUser ? "U" : "F", juce::String (i.index), i.name, i.category, i.description,
                                           i.tags.joinIntoString (","), i.hidden ? "hidden" : "", juce::String (i.quickStartOrder),
                                           i.summary, i.chip }
                           .joinIntoString ("|"));
        return lines.joinIntoString ("\n");
    }

    // Holds only the given parameter values, so summary and mode code falls back to its defaults
    // for everything else.
    static BrowserEntry entryWith (std::initializer_list<std::pair<const char*, double>> values)
    {
        BrowserEntry e;
        for (const auto& [id, v] : values)
            e.values.set (id, v);
        return e;
    }

    // Declared before callbacks so it is constructed first; members are initialised in declaration
    // order and presetCallbacks needs a built processor.
    VamorProcessor processor;
    kest::PresetBrowser::Callbacks callbacks = presetCallbacks (processor);
};
} // namespace

TEST_F (BrowserFeedTest, FactoryListWithChipsSummariesAndQuickStart)
{
    const auto list = items();
    // Nineteen factory presets in bank order, each index equal to its position while none is
    // hidden.
    ASSERT_EQ (list.size(), 19u);
    EXPECT_EQ (list[0].name, "Init");
    EXPECT_EQ (list[18].name, "Master Catch");
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ (list[(size_t) i].index, i);

    struct Case
    {
        const char* name;
        int quickStart;
        const char* chip;
        const char* summary;
    };
    // A quickStart of -1 means the preset is not in the quick-start set; HF DET and EXT S/C appear
    // only on presets with those switches on.
    const Case cases[] = {
        { "Init", -1, "SLAM", "AMT 1.5 | FAST | REL 300 ms | MIX 50 %" },
        { "Drum Bus Slam", 0, "SLAM", "AMT 4.0 | FAST | REL 100 ms | MIX 45 % | HF DET" },
        { "Room Nuke", 1, "SLAM", "AMT 6.0 | FAST | REL 200 ms | MIX 35 %" },
        { "Snare Crack", -1, "SLAM", "AMT 3.3 | SLOW | REL 80 ms" },
        { "Tom Gate", 2, "GATE", "AMT 5.0 | FAST | REL 250 ms | HF DET" },
        { "Overheads Expand", -1, "EXPAND", "AMT 4.0 | FAST | REL 400 ms" },
        { "Vocal Limit", 3, "SLAM", "AMT 2.3 | SLOW | REL 300 ms" },
        { "De-Ess", -1, "SLAM", "AMT 2.7 | FAST | REL 60 ms | HF DET" },
        { "Bass Clamp", 4, "SLAM", "AMT 3.0 | SLOW | REL 250 ms" },
        { "Clean Sustain", -1, "SLAM", "AMT 3.7 | SLOW | REL 800 ms" },
        { "Synth Pump", -1, "SLAM", "AMT 4.7 | FAST | REL 200 ms | EXT S/C" },
        { "Bus Punch", 5, "SLAM", "AMT 1.3 | FAST | REL 300 ms | MIX 70 %" },
    };
    for (const auto& c : cases)
    {
        const auto* item = find (list, juce::String ("F:") + c.name);
        ASSERT_NE (item, nullptr) << c.name;
        EXPECT_FALSE (item->isUser);
        EXPECT_EQ (item->quickStartOrder, c.quickStart) << c.name;
        EXPECT_EQ (item->chip, c.chip) << c.name;
        EXPECT_EQ (item->summary.replace (dot, " | "), c.summary) << c.name;
    }

    EXPECT_EQ (callbacks.categories, juce::StringArray ({ "Drums", "Vocal", "Bass", "Guitar", "Keys / Synth", "Mix Bus", "Master" }));
    EXPECT_TRUE (callbacks.showQuickStart);
    EXPECT_EQ (callbacks.extraColumnTitle, "MODE");

    const auto gate = callbacks.chipLook (*find (list, "F:Tom Gate"));
    EXPECT_EQ (gate.fill, kest::palette::chipGateFill);
    EXPECT_EQ (gate.text, kest::palette::chipGateText);
    // A bare item tests chipLook by chip text alone; the match is case-sensitive, so lower-case
    // "gate" gets the SLAM colours.
    Item other;
    for (const auto& [chip, fill, text] : { std::tuple { "EXPAND", kest::palette::chipExpandFill, kest::palette::chipExpandText },
                                            std::tuple { "SLAM", kest::palette::chipSlamFill, kest::palette::chipSlamText },
                                            std::tuple { "gate", kest::palette::chipSlamFill, kest::palette::chipSlamText } })
    {
        other.chip = chip;
        EXPECT_EQ (callbacks.chipLook (other).fill, fill) << chip;
        EXPECT_EQ (callbacks.chipLook (other).text, text) << chip;
    }
}

TEST_F (BrowserFeedTest, SummaryAndModeEdges)
{
    // A null summary marks a case that checks only modeLabel.
    struct Case
    {
        std::initializer_list<std::pair<const char*, double>> values;
        const char* summary;
        const char* mode;
    };
    // With no values the summary shows AMT 1.5, FAST, REL 300 ms and MIX 50 %. MIX is rounded
    // (99.4 to 99, 2.5 to 2) and left out from 99.5 up; a release of 1 s or more reads in seconds
    // with one decimal, 0.0625 s reads 62 ms; attack 0.5 turns FAST to SLOW; hfdet 0.49 adds
    // nothing while extsc 1.0 adds EXT S/C. Mode maps 1.4 to EXPAND and 1.5 to GATE, 0.5 stays
    // SLAM, and -3 and 7 clamp to SLAM and GATE.
    const Case cases[] = {
        { {}, "AMT 1.5 | FAST | REL 300 ms | MIX 50 %", "SLAM" },
        { { { "mix", 99.4 } }, "AMT 1.5 | FAST | REL 300 ms | MIX 99 %", "SLAM" },
        { { { "mix", 99.5 } }, "AMT 1.5 | FAST | REL 300 ms", "SLAM" },
        { { { "mix", 2.5 } }, "AMT 1.5 | FAST | REL 300 ms | MIX 2 %", "SLAM" },
        { { { "release", 1.0 }, { "amount", 3.0 } }, "AMT 3.0 | FAST | REL 1.0 s | MIX 50 %", "SLAM" },
        { { { "release", 1.5 }, { "attack", 0.5 } }, "AMT 1.5 | SLOW | REL 1.5 s | MIX 50 %", "SLAM" },
        { { { "release", 0.0625 } }, "AMT 1.5 | FAST | REL 62 ms | MIX 50 %", "SLAM" },
        { { { "hfdet", 0.49 }, { "extsc", 1.0 } }, "AMT 1.5 | FAST | REL 300 ms | MIX 50 % | EXT S/C", "SLAM" },
        { { { "mode", 0.5 } }, nullptr, "SLAM" },
        { { { "mode", 1.5 } }, nullptr, "GATE" },
        { { { "mode", 1.4 } }, nullptr, "EXPAND" },
        { { { "mode", -3.0 } }, nullptr, "SLAM" },
        { { { "mode", 7.0 } }, nullptr, "GATE" },
    };
    for (const auto& c : cases)
    {
        const auto e = entryWith (c.values);
        if (c.summary != nullptr)
        {
            EXPECT_EQ (plainSummary (e), c.summary);
        }
        // The summary is streamed on failure so a wrong mode can be read against the values.
        EXPECT_EQ (modeLabel (e), c.mode) << plainSummary (e);
    }

    const auto e = entryWith ({ { "amount", 2.0 } });
    // valueOf returns the fallback for an id that is missing, empty or null.
    EXPECT_EQ (e.valueOf ("amount", 9.0f), 2.0f);
    EXPECT_EQ (e.valueOf ("missing", 9.0f), 9.0f);
    EXPECT_EQ (e.valueOf ("", 9.0f), 9.0f);
    EXPECT_EQ (e.valueOf (nullptr, 9.0f), 9.0f);
}

TEST_F (BrowserFeedTest, HiddenFactoryPresetsAreListedOnlyOnRequest)
{
    // Room Nuke sits at position 2; hiding it removes its row, yet Snare Crack keeps index 3, so
    // index is the place in the factory bank, not in the list.
    setPresetHidden ("Room Nuke", true);
    auto list = items();
    EXPECT_EQ (list.size(), 18u);
    EXPECT_EQ (find (list, "F:Room Nuke"), nullptr);
    EXPECT_EQ (find (list, "F:Snare Crack")->index, 3);

    // With the switch on, the hidden row comes back flagged instead of being dropped.
    setShowHiddenPresets (true);
    list = items();
    ASSERT_EQ (list.size(), 19u);
    EXPECT_TRUE (find (list, "F:Room Nuke")->hidden);
    EXPECT_FALSE (find (list, "F:Snare Crack")->hidden);

    // Unhiding through the callbacks rewrites the stored hidden list, which ends up empty.
    callbacks.setHidden (*find (list, "F:Room Nuke"), false);
    EXPECT_TRUE (readHiddenPresets().isEmpty());
}

TEST_F (BrowserFeedTest, UserPresetsFollowTheFactoryOnes)
{
    // User files sort by name as B Broken, C Bass, D Named, Kick.Tight, and the dot in Kick.Tight
    // stays part of the name.
    save ("Kick.Tight", { "Drums", { "kick", "tight" }, "Punchy" });
    // Content that is not a preset leaves this file unreadable, so it gets no row.
    ASSERT_TRUE (userPresetFile ("B Broken").replaceWithText ("<OTHER/>"));
    save ("C Bass", { "Bass", {}, "" });

    // The file's name wins over the name stored inside it.
    PresetRecord renamed { "Something Else", {}, {} };
    ASSERT_TRUE (writePresetFile (userPresetFile ("D Named"), renamed));

    const auto list = items();
    // The broken file adds no row: 19 factory rows plus 3 user rows.
    ASSERT_EQ (list.size(), 19u + 3u);

    const auto* kick = find (list, "U:Kick.Tight");
    ASSERT_NE (kick, nullptr);
    EXPECT_EQ (&list[19], find (list, "U:C Bass"));
    EXPECT_EQ (list[19].index, 1); // the broken file keeps its place in the count
    EXPECT_EQ (list[20].name, "D Named");
    EXPECT_EQ (list[20].index, 2);
    // A preset stored with no category is shown under User.
    EXPECT_EQ (list[20].category, "User");
    EXPECT_EQ (kick->index, 3);
    EXPECT_TRUE (kick->isUser);
    EXPECT_EQ (kick->category, "Drums");
    EXPECT_EQ (kick->description, "Punchy");
    EXPECT_EQ (kick->tags, juce::StringArray ({ "kick", "tight" }));
    EXPECT_EQ (kick->quickStartOrder, -1);
    EXPECT_FALSE (kick->hidden);
    // save stores mode 1.0, which shows as EXPAND.
    EXPECT_EQ (kick->chip, "EXPAND");
    EXPECT_TRUE (kick->summary.startsWith ("AMT 2.0")) << kick->summary;
}

TEST_F (BrowserFeedTest, OversizedMetadataIsCappedForDisplay)
{
    PresetMeta meta;
    // Every limit is exceeded by far: a 500-character category, a 600000-character description and
    // 200 tags of over 100 characters each.
    meta.category = juce::String::repeatedString ("C", 500);
    meta.description = juce::String::repeatedString ("d", 600000);
    for (int i = 0; i < 200; ++i)
        meta.tags.add ("t" + juce::String (i) + juce::String::repeatedString ("x", 100));
    const auto file = save ("Huge", meta);
    const auto sizeBefore = file.getSize();

    const auto list = items();
    const auto* item = find (list, "U:Huge");
    ASSERT_NE (item, nullptr);
    // Rows keep a 64-character category, a 512-character description and the first 64 tags, each
    // cut to 64 characters.
    EXPECT_EQ (item->category.length(), 64);
    EXPECT_EQ (item->description.length(), 512);
    EXPECT_EQ (item->tags.size(), 64);
    EXPECT_EQ (item->tags[0].length(), 64);
    EXPECT_TRUE (item->tags[63].startsWith ("t63"));
    // Capping happens only in the rows; the file keeps its size, so listing does not rewrite it.
    EXPECT_EQ (file.getSize(), sizeBefore);
}

TEST_F (BrowserFeedTest, CurrentKeyFollowsTheBank)
{
    // A fresh processor starts on the factory Init preset.
    EXPECT_EQ (callbacks.currentKey(), "F:Init");

    save ("Mine");
    ASSERT_TRUE (processor.platform->loadUserPreset ("Mine"));
    EXPECT_EQ (callbacks.currentKey(), "U:Mine");

    // getNonexistentChildFile picks an unused name, so no leftover file in the temp folder is
    // reused.
    const auto outside = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("outside", ".vamor");
    ASSERT_TRUE (writePresetFile (outside, { "Outside", {}, {} }));
    ASSERT_TRUE (processor.platform->loadPresetFile (outside));
    // A preset loaded from outside the user folder has no row, so there is no current key.
    EXPECT_EQ (callbacks.currentKey(), "");
    outside.deleteFile();

    ASSERT_TRUE (processor.platform->loadFactoryPresetByName ("Room Nuke"));
    EXPECT_EQ (callbacks.currentKey(), "F:Room Nuke");
}

TEST_F (BrowserFeedTest, FavouritesAndRecents)
{
    // A file may be named with a line break; its star is kept like any other.
    callbacks.setFavourites ({ "F:Init", "", "F:Init", "U:Mine", "U:Two\nLines", "U:Carriage\rReturn" });
    // The empty key and the repeated F:Init are dropped; first occurrences keep their order.
    const juce::StringArray kept ({ "F:Init", "U:Mine", "U:Two\nLines", "U:Carriage\rReturn" });
    EXPECT_EQ (readFavourites(), kept);
    EXPECT_EQ (callbacks.getFavourites(), kept);

    // Recents come newest first; the bool selects the U: prefix for user presets and F: for
    // factory ones.
    rememberRecentPreset (false, "Room Nuke");
    rememberRecentPreset (true, "Mine");
    EXPECT_EQ (callbacks.getRecents(), juce::StringArray ({ "U:Mine", "F:Room Nuke" }));
}

TEST_F (BrowserFeedTest, FavouritesToggledInTwoOpenBrowsersAreAllKept)
{
    // Each callbacks object remembers the favourites it last showed, and setFavourites applies
    // only its changes from that set to the stored list.
    writeFavourites ({ "F:Init" });
    auto other = presetCallbacks (processor); // a second browser, open in another window
    ASSERT_EQ (callbacks.getFavourites(), juce::StringArray ({ "F:Init" }));
    ASSERT_EQ (other.getFavourites(), juce::StringArray ({ "F:Init" }));

    callbacks.setFavourites ({ "F:Init", "F:Room Nuke" });
    // other removes F:Init, which it had shown, while callbacks added F:Room Nuke; both changes
    // survive.
    other.setFavourites ({});
    EXPECT_EQ (readFavourites(), juce::StringArray ({ "F:Room Nuke" })) << "each browser's toggle is kept";

    // The first browser still shows "F:Init": adding another does not bring it back.
    callbacks.setFavourites ({ "F:Init", "F:Room Nuke", "U:Mine" });
    // New stars are appended after the stored ones.
    EXPECT_EQ (readFavourites(), juce::StringArray ({ "F:Room Nuke", "U:Mine" }));
}

TEST_F (BrowserFeedTest, RenameAndDeleteUpdateTheKeptRecordsWithoutReading)
{
    save ("Kick");
    save ("Snare");
    save ("Hat");
    // The counting reader shows which listings go to disk.
    int reads = 0;
    UserPresetCache::shared().setReader ([&reads] (const UserPresetPath& f) { ++reads; return readPresetFile (f); });

    auto list = items();
    // The first listing reads each of the three files once.
    EXPECT_EQ (reads, 3);
    ASSERT_TRUE (processor.platform->loadUserPreset ("Kick"));

    // Renaming cleans the name, here dropping the outer spaces, the colon and the trailing dot,
    // returns the result and moves the current key along when that preset is loaded.
    EXPECT_EQ (callbacks.rename (*find (list, "U:Kick"), "  Big: Kick. "), "Big Kick");
    EXPECT_EQ (callbacks.currentKey(), "U:Big Kick");
    // An empty result means the rename was refused because Hat already exists.
    EXPECT_EQ (callbacks.rename (*find (list, "U:Snare"), "Hat"), "");
    EXPECT_TRUE (callbacks.remove (*find (list, "U:Hat")));
    // The second remove fails because the file has already been moved to the trash.
    EXPECT_FALSE (callbacks.remove (*find (list, "U:Hat")));

    reads = 0;
    list = items();
    // Rename and delete updated the kept records directly, so the next listing reads nothing.
    EXPECT_EQ (reads, 0);
    ASSERT_EQ (list.size(), 19u + 2u);
    EXPECT_EQ (list[19].name, "Big Kick");
    EXPECT_EQ (list[20].name, "Snare");
    // A deleted preset lands in the trash's files folder under its own file name.
    EXPECT_TRUE (homeTrashFolder().getChildFile ("files/Hat.vamor").existsAsFile());

    // A change made elsewhere (another instance saving) is read at the next listing, alone.
    save ("Snare", { "Drums", {}, "" }, 5.0);
    list = items();
    // Only the file changed on disk is read again.
    EXPECT_EQ (reads, 1);
    EXPECT_EQ (list[20].category, "Drums");
}

// A user row stands for the file it was listed from, whatever its name: the
// extension in another case, bytes that are not UTF-8 (shown with U+FFFD), a
// tab or a line break. Loading, starring, renaming and deleting reach that file.
TEST_F (BrowserFeedTest, EachRowReachesTheFileItStandsFor)
{
    const juce::String replacement (juce::CharPointer_UTF8 ("\xef\xbf\xbd"));
    struct Case
    {
        std::string fileName; // bytes
        juce::String shown;
    };
    // Each invalid byte shows as its own replacement character, so the two bytes in the third case
    // give two.
    const Case cases[] = {
        { "Upper.VAMOR", "Upper" },
        { "caf\xe9.vamor", "caf" + replacement },
        { "over\xc1\xbflong.vamor", "over" + replacement + replacement + "long" },
        { "Tab\there.vamor", "Tab\there" },
        { "Line\nBreak.vamor", "Line\nBreak" },
    };

    ASSERT_TRUE (userPresetsFolder().createDirectory());
    const auto folder = userPresetsFolder().getFullPathName().toStdString() + "/";
    // Writes straight to disk, past the preset writer, so the file name keeps its raw bytes; the
    // amount tells each loaded file apart.
    const auto writeRaw = [&] (const Case& c, int amount)
    {
        std::ofstream (folder + c.fileName) << "<VAMORPRESET amount=\"" << amount << "\" presetName=\"x\"/>";
    };
    // Looks the user row up by its shown name; empty when no user row has it.
    const auto row = [&] (const Case& c) -> std::optional<Item>
    {
        for (const auto& item : items())
            if (item.isUser && item.name == c.shown)
                return item;
        return {};
    };
    // Converts the parameter's normalised value back to its real range so it compares with the
    // amount written.
    const auto amount = [this] { auto* p = processor.parameters.getParameter ("amount"); return p->convertFrom0to1 (p->getValue()); };

    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shown);
        // n counts from 1, so every case loads a different amount.
        writeRaw (c, ++n);
        const auto item = row (c);
        ASSERT_TRUE (item.has_value());

        callbacks.load (*item);
        EXPECT_FLOAT_EQ (amount(), (float) n);
        EXPECT_EQ (processor.platform->currentName(), c.shown);
        EXPECT_EQ (callbacks.currentKey(), item->key());

        callbacks.setFavourites ({ item->key() });
        EXPECT_EQ (callbacks.getFavourites(), juce::StringArray (item->key()));

        const auto renamed = "Renamed " + juce::String (n);
        EXPECT_EQ (callbacks.rename (*item, renamed), renamed);
        // The raw file is gone and the renamed file holds the same amount, so the rename moved
        // that exact file.
        EXPECT_FALSE (existsAt (folder + c.fileName));
        EXPECT_EQ ((double) readPresetFile (userPresetFile (renamed))->values["amount"], (double) n);
        // The star follows the rename to the new key.
        EXPECT_EQ (callbacks.getFavourites(), juce::StringArray ("U:" + renamed));
        EXPECT_EQ (processor.platform->currentName(), renamed);

        // Rewritten under the raw name so removal can be checked on the same bytes.
        writeRaw (c, n);
        const auto again = row (c);
        ASSERT_TRUE (again.has_value());
        EXPECT_TRUE (callbacks.remove (*again));
        EXPECT_FALSE (existsAt (folder + c.fileName));
        // The trash keeps the raw file name.
        EXPECT_TRUE (existsAt (homeTrashFolder().getFullPathName().toStdString() + "/files/" + c.fileName));
        EXPECT_FALSE (row (c).has_value());
    }
}

TEST_F (BrowserFeedTest, RowsKeptAcrossRefreshesEqualFreshOnes)
{
    save ("Kick", { "Drums", { "kick" }, "One" }, 1.0);
    save ("Snare", {}, 2.0);
    save ("Tom", {}, 3.0);
    // Builds rows straight from disk, past the callbacks' kept rows, as the reference to compare
    // against.
    const auto fresh = [this] { return describe (toBrowserItems (buildBrowserEntries (processor.parameters))); };

    EXPECT_EQ (describe (items()), fresh());

    // Changed elsewhere, renamed here, a file added before the others, one hidden factory preset.
    save ("Snare", { "Vocal", {}, "Two" }, 6.0);
    auto list = items();
    // The rename goes through the callbacks while the other changes happen around them, so the
    // kept rows must take in both kinds.
    callbacks.rename (*find (list, "U:Tom"), "Floor Tom");
    save ("A First", {}, 4.0);
    setPresetHidden ("Bus Punch", true);

    EXPECT_EQ (describe (items()), fresh());
    // A second listing checks the rows stay equal once the changes have been taken in.
    EXPECT_EQ (describe (items()), fresh());
}
