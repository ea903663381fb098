#include "core/presets/PresetStore.h"
#include "core/presets/RenameTemporary.h"
#include "core/settings/SharedSettings.h"
#include "kit/online/Log.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

using namespace corvane;

namespace
{
class PresetStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { reset(); }
    void TearDown() override
    {
        reset();
        setRenameTemporaryClockAhead (0);
    }

    static void reset()
    {
        auto folder = userPresetsFolder();
        if (folder.isDirectory())
            folder.deleteRecursively();
        else
            folder.deleteFile();
        kest::settings::folder().getChildFile ("victim.vamor").deleteFile();
        for (const char* key : { "favourites", "recentPresets", "hiddenPresets", "showHiddenPresets" })
            kest::settings::remove (key);
    }

    static PresetRecord record (const juce::String& name, double amount = 2.0)
    {
        PresetRecord r;
        r.name = name;
        r.values.set ("amount", amount);
        return r;
    }

    static void save (const juce::String& name, double amount = 2.0)
    {
        juce::String saved;
        ASSERT_EQ (writeUserPreset (record (name, amount), false, saved), saveResult::saved) << name;
    }

    static juce::StringArray listedNames()
    {
        juce::StringArray names;
        for (const auto& f : listUserPresets())
            names.add (f.getFileNameWithoutExtension());
        return names;
    }

    static double storedAmount (const juce::File& f)
    {
        const auto r = readPresetFile (f);
        return r ? (double) r->values["amount"] : -1.0;
    }
};
} // namespace

TEST_F (PresetStoreTest, FolderAndKeys)
{
    EXPECT_EQ (userPresetsFolder(), kest::settings::folder().getChildFile ("Presets"));
    EXPECT_EQ (userPresetFile ("Kick"), userPresetsFolder().getChildFile ("Kick.vamor"));
    EXPECT_EQ (presetKey (true, "Kick"), "U:Kick");
    EXPECT_EQ (presetKey (false, "Room Nuke"), "F:Room Nuke");

    EXPECT_TRUE (isUserPresetFile (userPresetsFolder().getChildFile ("X.VAMOR")));
    EXPECT_FALSE (isUserPresetFile (userPresetsFolder().getChildFile ("X.xml")));
    EXPECT_FALSE (isUserPresetFile (userPresetsFolder().getChildFile ("Sub/X.vamor")));
    EXPECT_FALSE (isUserPresetFile (kest::settings::folder().getChildFile ("X.vamor")));

    EXPECT_TRUE (isSessionParameter ("bypass") && isSessionParameter ("delta") && isSessionParameter ("sclisten"));
    EXPECT_FALSE (isSessionParameter ("Bypass") || isSessionParameter ("amount"));
    EXPECT_EQ (reservedDeviceNames().size(), 22);
}

TEST_F (PresetStoreTest, SanitisePresetName)
{
    const std::pair<juce::String, juce::String> cases[] = {
        { "  My Preset.  ", "My Preset" },
        { "Kick #1: tight", "Kick 1 tight" },
        { "con", "" },
        { "Lpt3", "" },
        { "...", "" },
        { "a/b", "ab" },
        { "a\\b", "ab" },
        { "Name . .", "Name" },
        { "", "" },
        { "   ", "" },
        { "\"*?<>|^@;,", "" },
        { "COM10", "COM10" },
        { juce::String::fromUTF8 ("D\xc3\xa9j\xc3\xa0 vu"), juce::String::fromUTF8 ("D\xc3\xa9j\xc3\xa0 vu") },
        { juce::String::repeatedString ("x", 200) + "#", juce::String::repeatedString ("x", 200) },
    };

    for (const auto& [in, out] : cases)
        EXPECT_EQ (sanitisePresetName (in), out) << in;
}

// A name is measured in the bytes a file name takes, and a control character
// makes no name: both are refused before anything is written.
TEST_F (PresetStoreTest, NamesThatNoFileCanTake)
{
    const juce::String e = juce::String::fromUTF8 ("\xc3\xa9");
    const juce::String emoji = juce::String::fromUTF8 ("\xf0\x9f\x8e\x9b");
    const std::pair<juce::String, PresetNameFault> cases[] = {
        { "Kick", PresetNameFault::none },
        { "CON", PresetNameFault::unusable },
        { " . ", PresetNameFault::unusable },
        { "Tab\there", PresetNameFault::controlCharacter },
        { "Bell\a", PresetNameFault::controlCharacter },
        { "Line\nBreak", PresetNameFault::controlCharacter },
        { "Del\x7f", PresetNameFault::controlCharacter },
        { juce::String::charToString (0x85) + "x", PresetNameFault::controlCharacter },
        { "\tLeading and trailing\n", PresetNameFault::none }, // trimmed away
        { juce::String::repeatedString (e, 128), PresetNameFault::tooLong },
        { juce::String::repeatedString (emoji, 70), PresetNameFault::tooLong },
        { juce::String::repeatedString (e, maxPresetNameBytes / 2), PresetNameFault::none },
        { juce::String::repeatedString (e, maxPresetNameBytes / 2) + "x", PresetNameFault::tooLong },
        { juce::String::repeatedString ("x", 200), PresetNameFault::none },
        { juce::String::repeatedString ("x", maxPresetNameBytes + 1), PresetNameFault::tooLong }, // never cut to fit
    };

    for (const auto& [name, fault] : cases)
    {
        EXPECT_EQ (presetNameFault (name), fault) << name;
        juce::String saved;
        const int code = writeUserPreset (record (name), true, saved);
        EXPECT_EQ (code, fault == PresetNameFault::none ? saveResult::saved : saveResult::unusableName) << name;
        if (code == saveResult::saved)
        {
            EXPECT_TRUE (userPresetFile (saved).existsAsFile()) << name;
        }
    }

    // The longest name that fits saves, and renames to it too.
    const auto longest = juce::String::repeatedString (e, maxPresetNameBytes / 2);
    ASSERT_TRUE (userPresetFile (longest).deleteFile());
    save ("Short");
    EXPECT_EQ (renameUserPresetFile ("Short", longest), longest);
    EXPECT_EQ (renameUserPresetFile (longest, "Tab\there"), "");
    EXPECT_TRUE (userPresetFile (longest).existsAsFile());
}

// A long name is its own file, whole: two names that differ only late never
// share one, and a name too long for a file is refused rather than cut.
TEST_F (PresetStoreTest, LongNamesAreKeptWholeAndApart)
{
    const auto longA = juce::String::repeatedString ("x", 130) + "A";
    const auto longB = juce::String::repeatedString ("x", 130) + "B";
    save (longA, 1.0);

    juce::String saved;
    EXPECT_EQ (writeUserPreset (record (longB, 2.0), false, saved), saveResult::saved) << "no preset of that name yet";
    EXPECT_EQ (saved, longB);
    EXPECT_EQ (writeUserPreset (record (longB, 3.0), true, saved), saveResult::saved);
    EXPECT_EQ (listedNames(), juce::StringArray (longA, longB));
    EXPECT_EQ (storedAmount (userPresetFile (longA)), 1.0) << "replacing one never replaces the other";
    EXPECT_EQ (storedAmount (userPresetFile (longB)), 3.0);
    const auto stored = readPresetFile (userPresetFile (longB));
    ASSERT_TRUE (stored.has_value());
    EXPECT_EQ (stored->name, longB);

    // Renames are judged the same way.
    EXPECT_EQ (renameUserPresetFile (longB, longA), "") << "onto the other preset";
    EXPECT_EQ (renameUserPresetFile (longB, longB + "C"), longB + "C");
    EXPECT_EQ (renameUserPresetFile (longA, juce::String::repeatedString ("y", maxPresetNameBytes + 1)), "");
    EXPECT_EQ (listedNames(), juce::StringArray (longA, longB + "C"));
}

// A list entry is one line: a name with a line break neither splits into two
// entries nor poses as another. Lists written before read as they were.
TEST_F (PresetStoreTest, ListEntriesWithLineBreaksStayWhole)
{
    const juce::StringArray keys ({ "U:Line\nBreak", "U:Kick\nU:Forged", "U:Carriage\rReturn", "U:100%", "U:%0A literal",
                                    "%U:starts with percent", "U:Tab\there", "F:Room Nuke" });
    writeFavourites (keys);
    EXPECT_EQ (readFavourites(), keys);
    EXPECT_FALSE (readFavourites().contains ("U:Forged"));

    // What an earlier version wrote, and what it reads of a new list (one line per entry).
    kest::settings::write ("favourites", "U:Kick\nF:Room Nuke\nU:Gain 100%\nU:50%25off");
    EXPECT_EQ (readFavourites(), juce::StringArray ({ "U:Kick", "F:Room Nuke", "U:Gain 100%", "U:50%25off" }));
    writeFavourites (keys);
    EXPECT_EQ (juce::StringArray::fromLines (kest::settings::readText ("favourites")).size(), keys.size());

    rememberRecentPreset (true, "Line\nBreak");
    rememberRecentPreset (true, "Kick");
    EXPECT_EQ (readRecentPresets(), juce::StringArray ({ "U:Kick", "U:Line\nBreak" }));
}

// Names from lists, rename targets and keys never lead out of the presets folder.
TEST_F (PresetStoreTest, NamesThatWouldLeaveTheFolderAreRefused)
{
    for (const char* name : { "", ".", "..", "../victim", "../../etc/passwd", "a/b", "a\\b", "/abs", "CON", "con.txt", "Lpt3.x", "NUL .bass" })
        EXPECT_EQ (userPresetFile (name), juce::File()) << name;

    for (const char* name : { "..x", "~", "~root", "a..b", " lead" })
        EXPECT_EQ (userPresetFile (name).getParentDirectory(), userPresetsFolder()) << name;
    save ("~Bass");
    EXPECT_EQ (listedNames(), juce::StringArray ({ "~Bass" }));

    // A preset outside the folder that a crafted list entry points at.
    save ("Inside");
    auto victim = kest::settings::folder().getChildFile ("victim.vamor");
    ASSERT_TRUE (writePresetFile (victim, record ("victim")));
    writeFavourites ({ "U:../victim" });

    EXPECT_EQ (deleteUserPresetFile ("../victim"), corvane::DeleteResult::failed);
    EXPECT_EQ (renameUserPresetFile ("../victim", "Taken"), "");
    EXPECT_TRUE (victim.existsAsFile());
    EXPECT_EQ (readFavourites(), juce::StringArray ({ "U:../victim" }));

    // A rename target is cleaned into a plain name inside the folder.
    EXPECT_EQ (renameUserPresetFile ("Inside", "../Outside"), "..Outside");
    EXPECT_EQ (listedNames(), juce::StringArray ({ "..Outside", "~Bass" }));
    EXPECT_TRUE (userPresetsFolder().getChildFile ("..Outside.vamor").existsAsFile());
    EXPECT_FALSE (kest::settings::folder().getChildFile ("Outside.vamor").exists());

    juce::String saved;
    EXPECT_EQ (writeUserPreset (record ("NUL.bass"), false, saved), saveResult::unusableName);
}

TEST_F (PresetStoreTest, WriteUserPresetCodes)
{
    juce::String saved = "untouched";
    EXPECT_EQ (writeUserPreset (record ("NUL"), false, saved), saveResult::unusableName);
    EXPECT_EQ (writeUserPreset (record (" . "), false, saved), saveResult::unusableName);
    EXPECT_EQ (saved, "untouched");
    EXPECT_FALSE (userPresetsFolder().exists()) << "refused names create nothing";

    EXPECT_EQ (writeUserPreset (record ("My Bass.", 1.0), false, saved), saveResult::saved);
    EXPECT_EQ (saved, "My Bass");
    const auto file = userPresetFile ("My Bass");
    EXPECT_EQ (readPresetFile (file)->name, "My Bass");

    EXPECT_EQ (writeUserPreset (record ("My Bass", 2.0), false, saved), saveResult::exists);
    EXPECT_EQ (storedAmount (file), 1.0);
    EXPECT_EQ (writeUserPreset (record ("My Bass", 2.0), true, saved), saveResult::saved);
    EXPECT_EQ (storedAmount (file), 2.0);
}

TEST_F (PresetStoreTest, AFileWhereTheFolderShouldBeIsAFailure)
{
    ASSERT_TRUE (userPresetsFolder().getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (userPresetsFolder().replaceWithText ("not a folder"));

    juce::String saved;
    EXPECT_EQ (writeUserPreset (record ("Bass"), false, saved), saveResult::writeFailed);
    EXPECT_TRUE (listUserPresets().isEmpty());
    EXPECT_EQ (userPresetsFolder().loadFileAsString(), "not a folder");
}

TEST_F (PresetStoreTest, AFolderWhereThePresetShouldBeIsAFailure)
{
    ASSERT_TRUE (userPresetFile ("Bass").createDirectory().wasOk());
    juce::String saved;
    EXPECT_EQ (writeUserPreset (record ("Bass"), true, saved), saveResult::writeFailed);
    EXPECT_TRUE (userPresetFile ("Bass").isDirectory());
}

TEST_F (PresetStoreTest, ListingIsInNaturalOrder)
{
    EXPECT_TRUE (listUserPresets().isEmpty());

    for (const char* name : { "Kick 10", "beta", "Kick 2", "kick 1", "Alpha" })
        save (name);
    ASSERT_TRUE (userPresetsFolder().getChildFile ("Sub.vamor").createDirectory().wasOk());
    ASSERT_TRUE (userPresetsFolder().getChildFile ("notes.txt").replaceWithText ("x"));
    ASSERT_TRUE (userPresetsFolder().getChildFile ("Sub.vamor/Deep.vamor").replaceWithText ("x"));

    EXPECT_EQ (listedNames(), juce::StringArray ({ "Alpha", "beta", "kick 1", "Kick 2", "Kick 10" }));
}

TEST_F (PresetStoreTest, RenameUpdatesFileNameAndLists)
{
    save ("Kick");
    save ("Snare");
    writeFavourites ({ "F:Room Nuke", "U:Kick", "U:Snare" });
    rememberRecentPreset (true, "Kick");
    rememberRecentPreset (false, "Tom Gate");

    EXPECT_EQ (renameUserPresetFile ("Kick", " Big Kick. "), "Big Kick");
    EXPECT_EQ (listedNames(), juce::StringArray ({ "Big Kick", "Snare" }));
    EXPECT_EQ (readPresetFile (userPresetFile ("Big Kick"))->name, "Big Kick");
    EXPECT_EQ (readFavourites(), juce::StringArray ({ "F:Room Nuke", "U:Big Kick", "U:Snare" }));
    EXPECT_EQ (readRecentPresets(), juce::StringArray ({ "F:Tom Gate", "U:Big Kick" }));

    // Onto another preset: refused, nothing changes.
    EXPECT_EQ (renameUserPresetFile ("Big Kick", "Snare"), "");
    EXPECT_EQ (listedNames(), juce::StringArray ({ "Big Kick", "Snare" }));
    EXPECT_EQ (readPresetFile (userPresetFile ("Snare"))->name, "Snare");
    EXPECT_EQ (readFavourites(), juce::StringArray ({ "F:Room Nuke", "U:Big Kick", "U:Snare" }));

    // To its own name: the favourite stays.
    EXPECT_EQ (renameUserPresetFile ("Snare", "Snare"), "Snare");
    EXPECT_EQ (readFavourites(), juce::StringArray ({ "F:Room Nuke", "U:Big Kick", "U:Snare" }));

    EXPECT_EQ (renameUserPresetFile ("Missing", "Other"), "");
    EXPECT_EQ (renameUserPresetFile ("Snare", "con"), "");
    EXPECT_EQ (renameUserPresetFile ("Snare", ""), "");
}

TEST_F (PresetStoreTest, CaseOnlyRename)
{
    save ("Kick");
    writeFavourites ({ "U:Kick" });

    EXPECT_EQ (renameUserPresetFile ("Kick", "kick"), "kick");
    EXPECT_EQ (listedNames(), juce::StringArray ({ "kick" }));
    EXPECT_EQ (readPresetFile (userPresetFile ("kick"))->name, "kick");
    EXPECT_EQ (readFavourites(), juce::StringArray ({ "U:kick" }));
}

// Where letter case makes two files, a case-only rename must not replace the other one.
TEST_F (PresetStoreTest, CaseOnlyRenameNeverReplacesADistinctFile)
{
    if (! juce::File::areFileNamesCaseSensitive())
        GTEST_SKIP() << "one file per name ignoring case here";

    save ("Kick", 1.0);
    save ("kick", 2.0);

    EXPECT_EQ (renameUserPresetFile ("Kick", "kick"), "");
    EXPECT_EQ (storedAmount (userPresetFile ("Kick")), 1.0);
    EXPECT_EQ (storedAmount (userPresetFile ("kick")), 2.0);
    EXPECT_EQ (readPresetFile (userPresetFile ("Kick"))->name, "Kick");
}

// A preset kept elsewhere (a dotfiles or sync folder) and linked into the presets
// folder is saved where it lies; the link stays a link.
TEST_F (PresetStoreTest, SavingOverALinkedPresetWritesTheFileItLeadsTo)
{
    const auto elsewhere = kest::settings::folder().getChildFile ("Synced");
    ASSERT_TRUE (elsewhere.createDirectory().wasOk());
    const auto real = elsewhere.getChildFile ("Kick.vamor");
    ASSERT_TRUE (writePresetFile (real, record ("Kick", 1.0)));
    ASSERT_TRUE (userPresetsFolder().createDirectory().wasOk());
    const auto link = userPresetFile ("Kick");
    ASSERT_TRUE (real.createSymbolicLink (link, true));

    juce::String saved;
    EXPECT_EQ (writeUserPreset (record ("Kick", 5.0), true, saved), saveResult::saved);
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (link.getLinkedTarget(), real);
    EXPECT_EQ (storedAmount (real), 5.0);
    EXPECT_EQ (listedNames(), juce::StringArray ("Kick"));
    EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    elsewhere.deleteRecursively();
}

// A preset pack unpacked into the folder keeps its links, which may lead to any
// file. Replacing such a "preset" writes the preset in the link's place: the file it
// led to (a dotfile, the settings file with the favourites) stays as it was.
TEST_F (PresetStoreTest, ReplacingALinkToAFileThatIsNoPresetWritesThePresetInItsPlace)
{
    ASSERT_TRUE (userPresetsFolder().createDirectory().wasOk());
    const auto bashrc = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".bashrc");
    ASSERT_TRUE (bashrc.replaceWithText ("export PATH=\"$HOME/bin:$PATH\"\n", false, false, nullptr));
    writeFavourites ({ "U:Keep", "F:Room Nuke" });
    ASSERT_TRUE (kest::settings::flush (vamor::test::conditionDeadlineMs));
    const auto settingsFile = kest::settings::folder().getChildFile ("settings.xml");
    const auto settingsText = settingsFile.loadFileAsString();
    ASSERT_TRUE (settingsText.contains ("U:Keep"));

    const std::pair<const char*, juce::String> links[] = {
        { "Warm Pad", bashrc.getRelativePathFrom (userPresetsFolder()) }, // ../../../../.bashrc, as a pack holds it
        { "X", "../settings.xml" },
        { "Gone", "../Elsewhere/Gone.vamor" },
    };
    for (const auto& [name, leadsTo] : links)
    {
        const auto link = userPresetFile (name);
        ASSERT_EQ (::symlink (leadsTo.toRawUTF8(), link.getFullPathName().toRawUTF8()), 0) << name;

        juce::String saved;
        EXPECT_EQ (writeUserPreset (record (name, 5.0), false, saved), saveResult::exists) << name;
        EXPECT_EQ (writeUserPreset (record (name, 5.0), true, saved), saveResult::saved) << name << ": Replace";
        EXPECT_FALSE (link.isSymbolicLink()) << name;
        EXPECT_EQ (storedAmount (link), 5.0) << name;
    }

    EXPECT_EQ (bashrc.loadFileAsString(), "export PATH=\"$HOME/bin:$PATH\"\n");
    EXPECT_EQ (settingsFile.loadFileAsString(), settingsText);
    EXPECT_FALSE (kest::settings::folder().getChildFile ("Elsewhere").exists());
    EXPECT_EQ (listedNames(), juce::StringArray ({ "Gone", "Warm Pad", "X" }));

    // The settings file reads as it did: the favourites are still in it, and the
    // next change is written without keeping it aside as damaged.
    changeFavourites ({ "U:X" }, {});
    ASSERT_TRUE (kest::settings::flush (vamor::test::conditionDeadlineMs));
    juce::PropertiesFile disk (settingsFile, kest::settings::options());
    EXPECT_EQ (disk.getValue ("favourites"), "U:Keep\nF:Room Nuke\nU:X");
    EXPECT_FALSE (settingsFile.getSiblingFile ("settings.xml.damaged").exists());
    bashrc.deleteFile();
}

// A rename cut short leaves the preset under a hidden temporary name. Listing the
// folder gives it its name back: the one the temporary's own name holds, or for
// one of the older form the name written inside. Nothing is ever renamed onto a
// preset that has the name, nor to a name a save would not write (two "Kick" rows,
// a preset named "."), nor is anything but such a temporary touched. Each one left
// hidden for its name is logged once.
TEST_F (PresetStoreTest, ATemporaryOfARenameCutShortGetsItsNameBackWhenListed)
{
    save ("Taken", 9.0);
    const auto folder = userPresetsFolder();
    const auto put = [&folder] (const juce::String& fileName, const juce::String& presetName, double amount)
    {
        ASSERT_TRUE (writePresetFile (folder.getChildFile (fileName), record (presetName, amount))) << fileName;
    };
    ASSERT_TRUE (writePresetFile (folder.getChildFile ("Clap.VAMOR"), record ("Clap", 10.0)));

    put (".Kick.vamor.vamor-rename-00ab12cd34ef5678", "Kick", 1.0);
    put (".vamor-rename-8d2c4f", "Tom", 3.0);                    // older form: the name inside
    put (".Taken.vamor.vamor-rename-77", "Taken", 4.0);          // the name is taken: both stay
    put (".vamor-rename-99", "Taken", 5.0);
    put (".Clap.vamor.vamor-rename-4", "Clap", 11.0);           // taken with the extension in another case
    put (".Snare.VAMOR.vamor-rename-1f", "written inside", 2.0); // no name a save writes: it writes ".vamor"
    put ("...vamor.vamor-rename-2a", ".", 12.0);                 // a preset named "."
    put (".Kick #1.vamor.vamor-rename-3b", "Kick #1", 13.0);     // "#" is never in a name saved
    put (".Hat.vamor.vamor-rename-ABC", "Hat", 6.0);             // not a name this program makes
    put (".Ride.vamor.vamor-rename-12.bak", "Ride", 7.0);
    put (".vamor-rename-5e", "CON", 8.0);                        // no usable name inside
    ASSERT_TRUE (folder.getChildFile (".Crash.vamor.vamor-rename-3").createDirectory().wasOk());

    // Renamed a while ago, as any stranded temporary is by the next start.
    setRenameTemporaryClockAhead (120);
    EXPECT_EQ (listedNames(), juce::StringArray ({ "Clap", "Kick", "Taken", "Tom" }));
    EXPECT_EQ (storedAmount (userPresetFile ("Kick")), 1.0);
    EXPECT_EQ (storedAmount (userPresetFile ("Tom")), 3.0);
    EXPECT_EQ (storedAmount (userPresetFile ("Taken")), 9.0);
    EXPECT_EQ (storedAmount (folder.getChildFile ("Clap.VAMOR")), 10.0);

    const juce::StringArray hidden ({ "...vamor.vamor-rename-2a", ".Clap.vamor.vamor-rename-4", ".Crash.vamor.vamor-rename-3",
                                      ".Hat.vamor.vamor-rename-ABC", ".Kick #1.vamor.vamor-rename-3b", ".Ride.vamor.vamor-rename-12.bak",
                                      ".Snare.VAMOR.vamor-rename-1f", ".Taken.vamor.vamor-rename-77", ".vamor-rename-5e",
                                      ".vamor-rename-99" });
    const auto left = [&folder]
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, ".*"))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    };
    EXPECT_EQ (left(), hidden);

    EXPECT_EQ (listedNames(), juce::StringArray ({ "Clap", "Kick", "Taken", "Tom" }));
    EXPECT_EQ (left(), hidden);
    const auto log = kest::logFile().loadFileAsString();
    for (const char* temporary : { ".Snare.VAMOR.vamor-rename-1f", "...vamor.vamor-rename-2a", ".Kick #1.vamor.vamor-rename-3b" })
    {
        const auto line = "kept hidden as " + juce::String (temporary) + ":";
        EXPECT_TRUE (log.contains (line)) << temporary;
        EXPECT_EQ (log.indexOf (line), log.lastIndexOf (line)) << temporary << " is logged once";
    }
}

// A temporary renamed a moment ago may be another process's rename between its
// two steps, which would fail if the name came back under it: it is left alone
// for a minute, however old its contents.
TEST_F (PresetStoreTest, ATemporaryRenamedUnderAMinuteAgoIsLeftAlone)
{
    save ("Snare");
    const auto temporary = userPresetsFolder().getChildFile (".Kick.vamor.vamor-rename-0a");
    ASSERT_TRUE (writePresetFile (temporary, record ("Kick", 1.0)));
    ASSERT_TRUE (temporary.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1)));

    EXPECT_EQ (listedNames(), juce::StringArray ("Snare"));
    setRenameTemporaryClockAhead (30);
    EXPECT_EQ (listedNames(), juce::StringArray ("Snare"));
    EXPECT_TRUE (temporary.existsAsFile());

    setRenameTemporaryClockAhead (61);
    EXPECT_EQ (listedNames(), juce::StringArray ({ "Kick", "Snare" }));
    EXPECT_FALSE (temporary.exists());
}

// A temporary that cannot have its name back (the name is taken) is read once, not
// at every listing: a folder of large ones took seconds each time. One that changes
// is read again, and its name comes back once it is free.
TEST_F (PresetStoreTest, ATemporaryThatStaysIsReadOnce)
{
    save ("Taken", 1.0);
    const auto folder = userPresetsFolder();
    const auto temporary = folder.getChildFile (".vamor-rename-1c"); // older form: the name is inside
    ASSERT_TRUE (writePresetFile (temporary, record ("Taken", 2.0)));
    setRenameTemporaryClockAhead (120);

    const int watch = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE (watch, 0);
    ASSERT_GE (::inotify_add_watch (watch, folder.getFullPathName().toRawUTF8(), IN_OPEN), 0);
    const auto opensOfTemporary = [watch]
    {
        int opens = 0;
        alignas (struct inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read (watch, buffer, sizeof (buffer))) > 0;)
            for (char* p = buffer; p < buffer + n;)
            {
                const auto* e = reinterpret_cast<const struct inotify_event*> (p);
                if (e->len > 0 && juce::String (e->name) == ".vamor-rename-1c")
                    ++opens;
                p += sizeof (struct inotify_event) + e->len;
            }
        return opens;
    };

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (listedNames(), juce::StringArray ("Taken"));
    EXPECT_EQ (opensOfTemporary(), 1);

    ASSERT_TRUE (writePresetFile (temporary, record ("Taken", 3.0)));
    opensOfTemporary();
    EXPECT_EQ (listedNames(), juce::StringArray ("Taken"));
    EXPECT_EQ (opensOfTemporary(), 1) << "changed: read again";

    ASSERT_TRUE (userPresetFile ("Taken").deleteFile());
    EXPECT_EQ (listedNames(), juce::StringArray ("Taken"));
    EXPECT_EQ (opensOfTemporary(), 0) << "the name it stands for is known";
    EXPECT_EQ (storedAmount (userPresetFile ("Taken")), 3.0);
    ::close (watch);
}

TEST_F (PresetStoreTest, DeleteRemovesFileAndListEntries)
{
    save ("Kick");
    save ("Snare");
    writeFavourites ({ "U:Kick", "U:Snare" });
    rememberRecentPreset (true, "Snare");
    rememberRecentPreset (true, "Kick");

    EXPECT_EQ (deleteUserPresetFile ("Kick"), corvane::DeleteResult::trashed);
    EXPECT_EQ (listedNames(), juce::StringArray ({ "Snare" }));
    EXPECT_EQ (readFavourites(), juce::StringArray ({ "U:Snare" }));
    EXPECT_EQ (readRecentPresets(), juce::StringArray ({ "U:Snare" }));

    EXPECT_EQ (deleteUserPresetFile ("Kick"), corvane::DeleteResult::failed);
    EXPECT_EQ (deleteUserPresetFile (""), corvane::DeleteResult::failed);
    ASSERT_TRUE (userPresetFile ("Dir").createDirectory().wasOk());
    EXPECT_EQ (deleteUserPresetFile ("Dir"), corvane::DeleteResult::failed);
}

TEST_F (PresetStoreTest, ListsAreReadLineByLine)
{
    kest::settings::write ("favourites", "U:A\r\nF:Room Nuke\r\r  \n\nU:B\n");
    EXPECT_EQ (readFavourites(), juce::StringArray ({ "U:A", "F:Room Nuke", "U:B" }));

    writeFavourites ({ "U:B", "", "U:A", "U:B", "F:Init" });
    EXPECT_EQ (kest::settings::readText ("favourites"), "U:B\nU:A\nF:Init");

    // Written through to disk.
    ASSERT_TRUE (kest::settings::flush (vamor::test::conditionDeadlineMs));
    juce::PropertiesFile disk (kest::settings::folder().getChildFile ("settings.xml"), kest::settings::options());
    EXPECT_EQ (disk.getValue ("favourites"), "U:B\nU:A\nF:Init");

    replaceListEntry ("favourites", "U:A", "U:B");
    EXPECT_EQ (readFavourites(), juce::StringArray ({ "U:B", "F:Init" })) << "replacing with an entry already listed removes";
    replaceListEntry ("favourites", "U:Missing", "U:C");
    EXPECT_EQ (readFavourites(), juce::StringArray ({ "U:B", "F:Init" }));
}

TEST_F (PresetStoreTest, RecentPresetsKeepTheTenNewest)
{
    for (int i = 1; i <= 11; ++i)
        rememberRecentPreset (true, "P" + juce::String (i));

    auto recent = readRecentPresets();
    ASSERT_EQ (recent.size(), 10);
    EXPECT_EQ (recent[0], "U:P11");
    EXPECT_EQ (recent[9], "U:P2");

    rememberRecentPreset (true, "P5");
    recent = readRecentPresets();
    EXPECT_EQ (recent.size(), 10);
    EXPECT_EQ (recent[0], "U:P5");
    EXPECT_EQ (recent.indexOf ("U:P5", false, 1), -1);

    rememberRecentPreset (false, "P5");
    EXPECT_EQ (readRecentPresets()[0], "F:P5");
    EXPECT_EQ (readRecentPresets()[1], "U:P5");
}

TEST_F (PresetStoreTest, HiddenFactoryPresets)
{
    setPresetHidden ("Init", true);
    setPresetHidden ("Not A Preset", true);
    setPresetHidden ("room nuke", true);
    EXPECT_TRUE (readHiddenPresets().isEmpty());

    setPresetHidden ("Room Nuke", true);
    setPresetHidden ("Room Nuke", true);
    setPresetHidden ("Tom Gate", true);
    EXPECT_EQ (readHiddenPresets(), juce::StringArray ({ "Room Nuke", "Tom Gate" }));

    setPresetHidden ("Room Nuke", false);
    EXPECT_EQ (readHiddenPresets(), juce::StringArray ({ "Tom Gate" }));

    EXPECT_FALSE (getShowHiddenPresets());
    setShowHiddenPresets (true);
    EXPECT_TRUE (getShowHiddenPresets());
    ASSERT_TRUE (kest::settings::flush (vamor::test::conditionDeadlineMs));
    juce::PropertiesFile disk (kest::settings::folder().getChildFile ("settings.xml"), kest::settings::options());
    EXPECT_TRUE (disk.getBoolValue ("showHiddenPresets", false));
}
