/*
 * Runs the user's preset file flows in a real editor window with input through the peers. Saving
 * goes through the SAVE and SAVE AS cards, with the replace question and name problems reported
 * inside the card. Deletion when the trash cannot take a file, edit cards opened from the editor
 * and from the browser's row menu, and import and export through JUCE's file chooser are covered
 * too. PresetDialogs' SetUp empties the presets folder, so each test starts at Init with no user
 * preset. PresetFilesAtScale repeats the main flows at 75, 100 and 200 %. Saves, closes and focus
 * changes land on later messages, so after each action the test pumps messages until the expected
 * file, name or focus shows.
 */
#include "tests/gui/editor/EditorTestSupport.h"
#include "tests/gui/presetfiles/PresetDialogsSupport.h"

#include "core/presets/PresetStore.h"
#include "core/presets/Trash.h"
#include "kit/presets/PresetMetaPlateLayout.h"

#include <gtest/gtest.h>

#include <fstream>

// SAVE, SAVE AS, the edit card, and import and export through the file
// chooser, in a real editor window with input through the peers.
namespace
{
using namespace vamor::test::editor;
using namespace vamor::test::presetdialogs;
using vamor::test::pumpMessages;

// Declared here because the tests above its definition use it.
juce::StringArray namesListed (const kest::PresetBrowser& browser);

// Adds the float test parameter to the dialog fixture; GetParam() is the UI scale passed to open.
class PresetFilesAtScale : public PresetDialogs,
                           public ::testing::WithParamInterface<float>
{
};

TEST_P (PresetFilesAtScale, SaveOnInitOpensTheSaveCardThatWritesTheFileAndMakesItCurrent)
{
    open (GetParam());
    ASSERT_NE (topKey ("SAVE"), nullptr);
    gui::click (*topKey ("SAVE"));

    auto* card = waitForPlate();
    // Starting at Init means SAVE has no user preset to rewrite, so it must open the card.
    ASSERT_NE (card, nullptr) << "Init is no user preset: SAVE opens SAVE AS";
    EXPECT_EQ (card->getNameBox().getText(), "My preset");
    EXPECT_EQ (card->getCategories(),
               juce::StringArray ({ "User", "Drums", "Vocal", "Bass", "Guitar", "Keys / Synth", "Mix Bus", "Master" }));
    // The card covers the canvas at 16/15 of its size.
    EXPECT_EQ (card->getBounds(), juce::Rectangle<int> (0, 0, 900, 319));
    shoot ("save-card");

    gui::typeText ("Kick Bus");
    // The last chip rectangle is the add-tag chip; a click on its centre opens the tag input.
    gui::click (*card, card->chipLayout().rects.back().toFloat().getCentre());
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [card] { return card->getTagBox().hasKeyboardFocus (true); }));
    // Each comma commits a tag, lowered and stripped of '#' and spaces: "Punchy" becomes punchy
    // and " #Drums" becomes drums.
    gui::typeText ("Punchy, #Drums,");
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [card] { return card->getTags() == juce::StringArray ("punchy", "drums"); }));
    gui::typeText ("PARA");
    EXPECT_EQ (card->completeTag(), "parallel") << "the factory tags are offered";
    // Tab takes the offered completion, so "PARA" becomes the tag parallel.
    gui::pressKey (juce::KeyPress (juce::KeyPress::tabKey));
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [card] { return card->getTags().contains ("parallel"); }));
    shoot ("save-card-filled");

    // The value is changed while the card is open: the file must hold the values at the moment of
    // saving, as the read below checks.
    setPlainValue (processor, "amount", 6.5f);
    // The save key's rectangle is computed from the card's bounds, so the click lands on it at
    // every scale.
    gui::click (*card, kest::plateLayout::saveKey (card->getCardBounds()).toFloat().getCentre());
    const auto file = corvane::userPresetFile ("Kick Bus");
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&file] { return file.existsAsFile(); }));

    const auto record = corvane::readPresetFile (file);
    ASSERT_TRUE (record.has_value());
    EXPECT_EQ (record->meta.tags, juce::StringArray ({ "punchy", "drums", "parallel" }));
    // The category was never touched, so it is still the card's default, User.
    EXPECT_EQ (record->meta.category, "User");
    EXPECT_FLOAT_EQ ((float) record->values["amount"], 6.5f);
    EXPECT_EQ (processor.platform->currentName(), "Kick Bus");
    EXPECT_EQ (processor.platform->currentBank(), corvane::PresetBank::user);
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [this] { return plate() == nullptr; }));

    // SAVE now rewrites that preset with the current values and its metadata, without a card.
    setPlainValue (processor, "amount", 3.0f);
    gui::click (*topKey ("SAVE"));
    // With a user preset current, SAVE rewrites it in place. The loop re-reads the file until
    // amount shows 3.
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&file] { return corvane::readPresetFile (file)->values["amount"].equals (3.0); }));
    EXPECT_EQ (corvane::readPresetFile (file)->meta.tags, juce::StringArray ({ "punchy", "drums", "parallel" }));
    // Runs what is pending, so a card that would open on a later message would be there to see.
    EXPECT_TRUE (dispatchPending());
    EXPECT_EQ (plate(), nullptr);
}

TEST_P (PresetFilesAtScale, ATakenNameAsksAndOnlyReplaceRewritesIt)
{
    open (GetParam());
    ASSERT_EQ (processor.platform->saveUserPreset ("Bass", {}, false), corvane::saveResult::saved);
    const auto file = corvane::userPresetFile ("Bass");
    // The bytes are kept so the CANCEL path can be shown to leave the file untouched.
    const auto before = file.loadFileAsString();
    setPlainValue (processor, "amount", 9.0f);

    // The ASSERT inside this lambda ends only the lambda, not the test; the alert checks after
    // each call then fail on their own.
    const auto saveAs = [this] (const juce::String& name)
    {
        gui::click (*topKey ("SAVE AS"));
        auto* card = waitForPlate();
        ASSERT_NE (card, nullptr);
        // The card opens with its default name selected, so the typed name replaces it.
        gui::typeText (name);
        gui::pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    };

    saveAs ("Bass");
    // Return with a name that is already taken asks first instead of writing.
    auto* question = gui::waitForAlert();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), "Save preset");
    EXPECT_EQ (messageOf (*question), "A preset named \"Bass\" exists. Replace it?");
    EXPECT_EQ (gui::alertButtons (*question), "REPLACE|CANCEL");
    auto* card = plate();
    ASSERT_NE (card, nullptr) << "the card waits under the question";
    shootScreen ("replace-question", *question);

    // CANCEL goes back to the card as it was typed.
    ASSERT_TRUE (pressAlertButton (*question, "CANCEL"));
    EXPECT_TRUE (gui::waitForNoAlert());
    EXPECT_EQ (file.loadFileAsString(), before) << "CANCEL keeps the bytes";
    ASSERT_EQ (plate(), card);
    EXPECT_FALSE (card->isClosing());
    EXPECT_EQ (card->getNameBox().getText(), "Bass");
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [card] { return card->getNameBox().hasKeyboardFocus (true); }));

    // The name is quoted as its file name: "Bass:" is the file Bass. REPLACE saves and closes the card.
    card->getNameBox().selectAll();
    // The colon cannot go into a file name, so "Bass:" lands on the existing file, and the
    // question quotes Bass.
    gui::typeText ("Bass:");
    gui::pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    question = gui::waitForAlert();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (messageOf (*question), "A preset named \"Bass\" exists. Replace it?");
    ASSERT_TRUE (pressAlertButton (*question, "REPLACE"));
    // REPLACE writes the value set before the card opened, 9, into the existing file.
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&file] { return corvane::readPresetFile (file)->values["amount"].equals (9.0); }));
    EXPECT_EQ (processor.platform->currentName(), "Bass");
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [this] { return plate() == nullptr; }));
}

// With "Bass, warm" loaded and "Bass warm" beside it, SAVE AS offers the loaded
// preset's name: the question names that preset, and REPLACE rewrites it, not the
// one its cleaned name would be.
TEST_P (PresetFilesAtScale, SaveAsUnderTheLoadedNameAsksAboutTheLoadedPresetAndReplacesIt)
{
    open (GetParam());
    ASSERT_TRUE (corvane::userPresetsFolder().createDirectory());
    const auto loaded = corvane::userPresetsFolder().getChildFile ("Bass, warm.vamor");
    const auto beside = corvane::userPresetsFolder().getChildFile ("Bass warm.vamor");
    // A minimal preset body holding only a value for amount.
    ASSERT_TRUE (loaded.replaceWithText ("<VAMORPRESET amount=\"1\"/>"));
    ASSERT_TRUE (beside.replaceWithText ("<VAMORPRESET amount=\"2\"/>"));
    const auto besideText = beside.loadFileAsString();

    // Loaded by its path, so the current name is the file's own name, comma included.
    ASSERT_TRUE (processor.platform->loadUserPreset (corvane::userPresetPathOf (loaded)));
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [this] { return processor.platform->currentName() == "Bass, warm"; }));
    setPlainValue (processor, "amount", 9.0f);

    gui::click (*topKey ("SAVE AS"));
    auto* card = waitForPlate();
    ASSERT_NE (card, nullptr);
    EXPECT_EQ (card->getNameBox().getText(), "Bass, warm");
    gui::pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    auto* question = gui::waitForAlert();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (messageOf (*question), "A preset named \"Bass, warm\" exists. Replace it?");
    shootScreen ("replace-question-loaded-preset", *question);

    ASSERT_TRUE (pressAlertButton (*question, "REPLACE"));
    // The file read back must be the loaded one, now holding the new amount.
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&loaded]
                               {
                                   const auto record = corvane::readPresetFile (loaded);
                                   return record.has_value() && record->values["amount"].equals (9.0);
                               }));
    EXPECT_EQ (beside.loadFileAsString(), besideText) << "the preset the question did not name";
    EXPECT_EQ (processor.platform->currentName(), "Bass, warm");
    // Still two presets: no third file appears under a cleaned form of the name.
    EXPECT_EQ (corvane::listUserPresets().size(), 2);
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [this] { return plate() == nullptr; }));
}

// What is wrong with a typed name is said in the card, which stays open with
// everything typed: nothing is written, no window pops over it.
TEST_P (PresetFilesAtScale, ANameNoFileCanHaveIsSaidInTheCardThatStaysOpen)
{
    open (GetParam());
    gui::click (*topKey ("SAVE AS"));
    auto* card = waitForPlate();
    ASSERT_NE (card, nullptr);
    // Set directly, so each failing attempt can be shown to leave the other fields as typed.
    card->getDescriptionBox().setText ("Round and warm", false);

    struct Case
    {
        juce::String typed; // pasted into the name box
        juce::String said;
    };
    // Each case pairs a name with the sentence the card must show for it. CON is a device name
    // that Windows reserves. The same repeated character fails here at 128 copies and saves later
    // at 100, so the length limit falls between the two.
    const Case cases[] = {
        { juce::String::repeatedString ("x", corvane::maxPresetNameBytes + 1), "This name is too long for a file. Please shorten it." },
        { "CON", "Please give the preset a name a file can have." },
        { "::", "Please give the preset a name a file can have." },
        { "Tab\there", "A name can't hold tabs, line breaks or other control characters." },
        { "Bell\a", "A name can't hold tabs, line breaks or other control characters." },
        { juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 128), "This name is too long for a file. Please shorten it." },
        { juce::String::repeatedString (juce::String::fromUTF8 ("\xf0\x9f\x8e\x9b"), 70), "This name is too long for a file. Please shorten it." },
    };

    for (const auto& c : cases)
    {
        card->getNameBox().selectAll();
        // Puts the whole name in as one insertion over the selection, control characters included.
        card->getNameBox().insertTextAtCaret (c.typed);
        gui::pressKey (juce::KeyPress (juce::KeyPress::returnKey));
        // The card must still be the open plate and must show this case's sentence. On failure,
        // the message reports the sentence shown or that the card closed.
        ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&] { return plate() == card && card->getProblem() == c.said; }))
            << c.typed << ": " << (plate() == card ? card->getProblem() : juce::String ("the card closed"));
        EXPECT_EQ (plate(), card);
        EXPECT_EQ (gui::topmostAlertWindow(), nullptr);
        EXPECT_EQ (card->getDescriptionBox().getText(), "Round and warm");
        // SetUp removed the folder and a rejected name never makes it, so its absence proves
        // nothing was written.
        EXPECT_FALSE (corvane::userPresetsFolder().exists()) << "nothing is written";
    }
    shoot ("name-too-long-in-card");

    // Typing clears what was said; a name that fits saves with all the rest.
    card->getNameBox().selectAll();
    // Typing is what clears the problem sentence; setting the text directly would not show that.
    gui::typeText (juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 100));
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [card] { return card->getProblem().isEmpty(); }));
    gui::pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    const auto name = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 100);
    // The saved file is looked up by the same name, through userPresetFile.
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&name] { return corvane::userPresetFile (name).existsAsFile(); }));
    EXPECT_EQ (corvane::readPresetFile (corvane::userPresetFile (name))->meta.description, "Round and warm");
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [this] { return plate() == nullptr; }));
}

// The browser's delete when the trash cannot take the file: the file stays
// until the user says to delete it for good.
TEST_P (PresetFilesAtScale, WhenTheTrashCannotTakeAPresetTheEditorAsksBeforeDeletingForGood)
{
    open (GetParam());
    ASSERT_EQ (processor.platform->saveUserPreset ("Doomed Kick", {}, false), corvane::saveResult::saved);
    const auto file = corvane::userPresetFile ("Doomed Kick");
    // A regular file is put where the trash folder belongs, so moving a preset there fails.
    const auto trash = corvane::homeTrashFolder();
    trash.deleteRecursively();
    ASSERT_TRUE (trash.getParentDirectory().createDirectory());
    ASSERT_TRUE (trash.replaceWithText ("a file where the trash should be"));

    editor->showPresetBrowser (true);
    auto* browser = editor->getOpenBrowser();
    ASSERT_NE (browser, nullptr);
    gui::click (browser->getSearchBox());
    gui::typeText ("doomed");
    // The search narrows the list to the one preset, so row 0 is Doomed Kick.
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [browser] { return namesListed (*browser) == juce::StringArray ("Doomed Kick"); }));
    // Lets the browser finish reacting to the search before a row is clicked.
    ASSERT_TRUE (dispatchPending());

    // Right-clicks row 0, picks Delete..., confirms the first prompt and returns the alert that
    // follows it. Any step that fails gives nullptr, so the caller asserts once.
    const auto deleteThroughTheRowMenu = [&]() -> juce::AlertWindow*
    {
        gui::click (*browser, rowPoint (*browser, 0), juce::ModifierKeys::rightButtonModifier);
        if (! gui::pickMenuItem ("Delete..."))
            return nullptr;
        auto* prompt = gui::waitForAlert();
        if (prompt == nullptr || ! pressAlertButton (*prompt, "Delete"))
            return nullptr;
        return gui::waitForAlert (vamor::test::conditionDeadlineMs, prompt);
    };

    auto* question = deleteThroughTheRowMenu();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), "Delete preset");
    EXPECT_EQ (messageOf (*question), "The trash can't take it. Delete it for good?");
    EXPECT_EQ (gui::alertButtons (*question), "DELETE|CANCEL");
    // The file is still there while the second question waits, so deletion is held until the
    // answer.
    EXPECT_TRUE (file.existsAsFile()) << "nothing is gone before the answer";
    shootScreen ("delete-for-good-question", *question);

    ASSERT_TRUE (pressAlertButton (*question, "CANCEL"));
    ASSERT_TRUE (gui::waitForNoAlert());
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (namesListed (*browser), juce::StringArray ("Doomed Kick"));

    question = deleteThroughTheRowMenu();
    ASSERT_NE (question, nullptr);
    ASSERT_TRUE (pressAlertButton (*question, "DELETE"));
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&file] { return ! file.exists(); }));
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [browser] { return namesListed (*browser).isEmpty(); }));
    // The trash is still the regular file, so nothing was moved into it on the way.
    EXPECT_TRUE (trash.existsAsFile());
}

// A preset whose file name is not UTF-8 (made elsewhere) shows with U+FFFD. SAVE
// and the row's edit card reach that very file, as loading it did.
TEST_P (PresetFilesAtScale, APresetWhoseFileNameIsNotUtf8IsSavedAndEditedInItsOwnFile)
{
    open (GetParam());
    ASSERT_TRUE (corvane::userPresetsFolder().createDirectory());
    // Built as a std::string, so the raw byte goes into the file name as written, without being
    // converted to UTF-8.
    const auto path = corvane::userPresetsFolder().getFullPathName().toStdString() + "/Caf\xe9 Kick.vamor";
    {
        std::ofstream out (path);
        out << "<VAMORPRESET amount=\"1\" presetName=\"Cafe Kick\" presetCategory=\"Drums\" presetTags=\"punchy\"/>";
    }
    // Reads the file by its raw path, apart from the name the editor shows for it.
    const auto stored = [&path] { return corvane::readPresetFile (corvane::UserPresetPath { path, "stored" }); };
    // Gives the path and the name that is shown for it; the shown name is what currentName reports
    // after loading.
    const auto preset = corvane::userPresetPathOf (path);

    ASSERT_TRUE (processor.platform->loadUserPreset (preset));
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [this, &preset] { return processor.platform->currentName() == preset.name; }));
    setPlainValue (processor, "amount", 7.0f);
    gui::click (*topKey ("SAVE"));
    // SAVE must write through the raw path, which is where the new amount is found.
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&stored] { return stored()->values["amount"].equals (7.0); }));
    EXPECT_TRUE (dispatchPending());
    EXPECT_EQ (plate(), nullptr) << "saved in place, no SAVE AS card";
    EXPECT_EQ (stored()->meta.tags, juce::StringArray ("punchy"));

    editor->showPresetBrowser (true);
    auto* browser = editor->getOpenBrowser();
    ASSERT_NE (browser, nullptr);
    gui::click (browser->getSearchBox());
    gui::typeText ("caf");
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [browser, &preset] { return namesListed (*browser) == juce::StringArray (preset.name); }));
    ASSERT_TRUE (dispatchPending());
    gui::click (*browser, rowPoint (*browser, 0), juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE (gui::pickMenuItem ("Edit category / tags..."));

    auto* card = waitForPlate();
    ASSERT_NE (card, nullptr) << "the row's file has a card like any other";
    // The card shows the displayed name while it edits the raw-named file.
    EXPECT_EQ (card->getNameBox().getText(), preset.name);
    shoot ("edit-card-name-not-utf8");

    card->getDescriptionBox().selectAll();
    gui::typeText ("tight and dry");
    gui::pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&stored] { return stored()->meta.description == "tight and dry"; }));
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [this] { return plate() == nullptr; }));
    EXPECT_EQ (gui::topmostAlertWindow(), nullptr) << "no failure to report";
    EXPECT_EQ (stored()->meta.category, "Drums");
    EXPECT_TRUE (stored()->values["amount"].equals (7.0));
    // One preset only: neither SAVE nor the edit made a file under the displayed name.
    EXPECT_EQ (corvane::listUserPresets().size(), 1) << "no second file under the name shown";
}

INSTANTIATE_TEST_SUITE_P (Scales, PresetFilesAtScale, ::testing::Values (0.75f, 1.0f, 2.0f), scaleName);

TEST_F (PresetDialogs, AnUnwritableFolderSaysSoAndKeepsTheCard)
{
    open (1.0f);

    // A regular file where the presets folder should be.
    ASSERT_TRUE (corvane::userPresetsFolder().getParentDirectory().createDirectory());
    // A regular file takes the presets folder's path, so the folder cannot be made.
    ASSERT_TRUE (corvane::userPresetsFolder().replaceWithText ("in the way"));

    gui::click (*topKey ("SAVE AS"));
    auto* card = waitForPlate();
    ASSERT_NE (card, nullptr);
    gui::typeText ("Lead");
    card->getDescriptionBox().setText ("Bright and forward", false);
    gui::pressKey (juce::KeyPress (juce::KeyPress::returnKey));

    auto* message = gui::waitForAlert();
    ASSERT_NE (message, nullptr);
    // One joined string puts title, message and buttons into a single comparison and a single
    // failure message.
    EXPECT_EQ (message->getName() + ": " + messageOf (*message) + " [" + gui::alertButtons (*message) + "]",
               "VAMOR: The preset could not be saved: the presets folder is not writable. [OK]");
    shootScreen ("not-writable-message", *message);
    pressAlertButton (*message, "OK");
    ASSERT_TRUE (gui::waitForNoAlert());

    ASSERT_EQ (plate(), card) << "the card stays with what was typed";
    EXPECT_EQ (card->getNameBox().getText(), "Lead");
    EXPECT_EQ (card->getDescriptionBox().getText(), "Bright and forward");
    // The failed save left the current preset at Init.
    EXPECT_EQ (processor.platform->currentName(), "Init");

    // Once the folder can be made, the same card saves.
    ASSERT_TRUE (corvane::userPresetsFolder().deleteFile());
    // With the blocking file gone, the same card's save key now makes the folder and writes.
    gui::click (*card, kest::plateLayout::saveKey (card->getCardBounds()).toFloat().getCentre());
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [] { return corvane::userPresetFile ("Lead").existsAsFile(); }));
    EXPECT_EQ (corvane::readPresetFile (corvane::userPresetFile ("Lead"))->meta.description, "Bright and forward");
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [this] { return plate() == nullptr; }));
}

TEST_F (PresetDialogs, TheEditCardKeepsTheNameAndRewritesOnlyTheMetadata)
{
    open (1.0f);
    // Saved with category Bass, tag warm and description low, straight through the platform
    // without the card.
    ASSERT_EQ (processor.platform->saveUserPreset ("Warm Bass", { "Bass", { "warm" }, "low" }, false), corvane::saveResult::saved);
    const auto values = corvane::readPresetFile (corvane::userPresetFile ("Warm Bass"))->values;
    // Loading factory preset 0 makes Init current with other values, so the check at the end can
    // tell stored values from current ones.
    processor.platform->loadFactoryPreset (0, false);

    // A name with no file behind it must open nothing.
    editor->showEditMeta ("Missing");
    EXPECT_TRUE (dispatchPending());
    EXPECT_EQ (plate(), nullptr) << "no file, no card";

    editor->showEditMeta ("Warm Bass");
    auto* card = waitForPlate();
    ASSERT_NE (card, nullptr);
    EXPECT_EQ (card->getNameBox().getText(), "Warm Bass");
    EXPECT_TRUE (card->getNameBox().isReadOnly());
    // Index 3 is Bass in the category list: User 0, Drums 1, Vocal 2, Bass 3.
    EXPECT_EQ (card->getCategoryIndex(), 3);
    shoot ("edit-card");

    // The read-only name leaves the first focus to the description box.
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [card] { return card->getDescriptionBox().hasKeyboardFocus (true); }));
    card->getDescriptionBox().selectAll();
    gui::typeText ("round low end");
    gui::pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [] { return corvane::readPresetFile (corvane::userPresetFile ("Warm Bass"))->meta.description
                                                 == "round low end"; }));

    const auto after = corvane::readPresetFile (corvane::userPresetFile ("Warm Bass"));
    EXPECT_EQ (after->name, "Warm Bass");
    EXPECT_EQ (after->meta.category, "Bass");
    EXPECT_EQ (after->meta.tags, juce::StringArray ("warm"));
    // Only the metadata is rewritten; the values stay as they were stored.
    EXPECT_EQ (after->values, values) << "values as stored, not the current ones";
    EXPECT_EQ (processor.platform->currentName(), "Init");
}

// A preset filed under a category the list does not know keeps it when only a
// tag changes.
TEST_F (PresetDialogs, TheEditCardKeepsACategoryTheListDoesNotKnow)
{
    open (1.0f);
    ASSERT_EQ (processor.platform->saveUserPreset ("Voice Over", { "Podcast", { "speech" }, "dry" }, false),
               corvane::saveResult::saved);

    editor->showEditMeta ("Voice Over");
    auto* card = waitForPlate();
    ASSERT_NE (card, nullptr);
    // The card must select the unknown category as it stands, so the list it offers includes
    // Podcast.
    EXPECT_EQ (card->getCategories()[card->getCategoryIndex()], "Podcast");
    shoot ("edit-card-unknown-category");

    gui::click (*card, card->chipLayout().rects.back().toFloat().getCentre());
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [card] { return card->getTagBox().hasKeyboardFocus (true); }));
    gui::typeText ("close,");
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [card] { return card->getTags().contains ("close"); }));
    gui::click (*card, kest::plateLayout::saveKey (card->getCardBounds()).toFloat().getCentre());
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [this] { return plate() == nullptr; }));

    const auto after = corvane::readPresetFile (corvane::userPresetFile ("Voice Over"));
    EXPECT_EQ (after->meta.category, "Podcast");
    // The new tag goes after the existing one, and the unknown category is written back unchanged.
    EXPECT_EQ (after->meta.tags, juce::StringArray ("speech", "close"));
}

// The names the open browser lists, as it shows them now.
juce::StringArray namesListed (const kest::PresetBrowser& browser)
{
    juce::StringArray names;
    // Uses the browser's currently visible items, so the search filter applies.
    for (const auto& item : browser.visibleItems())
        names.add (item.name);
    return names;
}

TEST_F (PresetDialogs, TheBrowsersEditItemOpensTheEditCardOverItAndTheListFollows)
{
    open (1.0f);
    ASSERT_EQ (processor.platform->saveUserPreset ("Warm Bass", { "Bass", { "warm" }, "low" }, false), corvane::saveResult::saved);
    editor->showPresetBrowser (true);
    auto* browser = editor->getOpenBrowser();
    ASSERT_NE (browser, nullptr);
    gui::click (browser->getSearchBox());
    gui::typeText ("warm bass");
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [browser] { return namesListed (*browser) == juce::StringArray ("Warm Bass"); }));
    ASSERT_TRUE (dispatchPending()) << "the box tells the browser a message later";

    // The row menu's edit item, through the menu's own window.
    gui::click (*browser, rowPoint (*browser, 0), juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE (gui::pickMenuItem ("Edit category / tags...")) << "user presets can be edited";

    auto* card = waitForPlate();
    ASSERT_NE (card, nullptr);
    EXPECT_EQ (card->getNameBox().getText(), "Warm Bass");
    EXPECT_TRUE (card->getNameBox().isReadOnly());
    // A higher child index paints above, so the card is above the browser's overlay.
    EXPECT_GT (editor->getView().getIndexOfChildComponent (card), editor->getView().getIndexOfChildComponent (editor->getOverlay()))
        << "over the browser";
    shoot ("edit-card-over-browser");

    card->getDescriptionBox().selectAll();
    gui::typeText ("round low end");
    gui::pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [this] { return plate() == nullptr; }));
    EXPECT_EQ (editor->getOpenBrowser(), browser) << "the browser stays open under the card";
    ASSERT_EQ (browser->visibleItems().size(), 1u);
    // The row's description changes without the browser being closed and opened again.
    EXPECT_EQ (browser->visibleItems()[0].description, "round low end") << "the list shows the rewrite at once";
}

TEST_F (PresetDialogs, SaveAsFromTheBrowserSavesOverItAndItListsTheNewPreset)
{
    open (1.0f);
    editor->showPresetBrowser (true);
    auto* browser = editor->getOpenBrowser();
    ASSERT_NE (browser, nullptr);
    // The browser's own SAVE AS... button, found by its text.
    auto* saveAs = gui::buttonWithText (*browser, "SAVE AS...");
    ASSERT_NE (saveAs, nullptr);

    // Escape closes the card alone.
    gui::click (*saveAs);
    ASSERT_NE (waitForPlate(), nullptr);
    // Escape goes to the focused card and closes it only.
    gui::pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [this] { return plate() == nullptr; }));
    // Runs any pending close before checking that the browser is still open.
    EXPECT_TRUE (dispatchPending());
    EXPECT_EQ (editor->getOpenBrowser(), browser);

    gui::click (*saveAs);
    auto* card = waitForPlate();
    ASSERT_NE (card, nullptr);
    EXPECT_EQ (card->getNameBox().getText(), "My preset");
    shoot ("save-card-over-browser");
    gui::typeText ("Lead Vox");
    gui::pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [] { return corvane::userPresetFile ("Lead Vox").existsAsFile(); }));
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [this] { return plate() == nullptr; }));
    EXPECT_EQ (editor->getOpenBrowser(), browser);
    EXPECT_TRUE (namesListed (*browser).contains ("Lead Vox"));
    EXPECT_EQ (processor.platform->currentName(), "Lead Vox");
}

//==============================================================================
TEST_F (PresetDialogs, ImportReadsOnlyPresetFilesOfThisProduct)
{
    open (1.0f);
    const auto folder = scratchFolder();
    const auto text = folder.getChildFile ("notes.txt");
    ASSERT_TRUE (text.replaceWithText ("not a preset"));
    const auto foreign = folder.getChildFile ("Other.vamor");
    // Well-formed XML with a root element of another product, so only its contents set it apart.
    ASSERT_TRUE (foreign.replaceWithText ("<?xml version=\"1.0\"?>\n<OTHERPRESET amount=\"4\"/>"));
    corvane::PresetRecord shared { "Shared Kick", {}, {} };
    shared.values.set ("amount", 5.5);
    const auto preset = folder.getChildFile ("Shared Kick.vamor");
    // A preset of this product written into the scratch folder, outside the presets folder.
    ASSERT_TRUE (corvane::writePresetFile (preset, shared));

    // Both files must be refused with the same message, and neither may change the current preset.
    for (const auto& file : { text, foreign })
    {
        editor->loadPresetFile();
        auto* chooser = waitForChooser();
        ASSERT_NE (chooser, nullptr);
        EXPECT_EQ (chooser->getName(), "Load preset file");
        // The full path is typed, so the chooser needs no navigation.
        ASSERT_TRUE (chooseFile (*chooser, file.getFullPathName()));

        auto* message = gui::waitForAlert();
        ASSERT_NE (message, nullptr) << file.getFileName();
        EXPECT_EQ (messageOf (*message), "This is not a VAMOR preset file.");
        pressAlertButton (*message, "OK");
        ASSERT_TRUE (gui::waitForNoAlert());
        EXPECT_EQ (processor.platform->currentName(), "Init");
    }

    editor->loadPresetFile();
    auto* chooser = waitForChooser();
    ASSERT_NE (chooser, nullptr);
    ASSERT_TRUE (chooseFile (*chooser, preset.getFullPathName()));
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [this] { return processor.platform->currentName() == "Shared Kick"; }));
    // A file loaded from outside the presets folder belongs to the file bank.
    EXPECT_EQ (processor.platform->currentBank(), corvane::PresetBank::file);
    EXPECT_FLOAT_EQ (plainValue (processor, "amount"), 5.5f);
    EXPECT_EQ (gui::topmostAlertWindow(), nullptr);
}

TEST_F (PresetDialogs, ExportProposesTheCurrentNameAndAsksBeforeReplacingAFileTheChooserNeverSaw)
{
    open (1.0f);

    // No presets folder yet: the chooser starts in Documents (made here), else home.
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    // SetUp deleted Documents, so it is made here; without it the chooser would start in home.
    ASSERT_TRUE (documents.createDirectory());
    editor->savePresetFile();
    auto* chooser = waitForChooser();
    ASSERT_NE (chooser, nullptr);
    EXPECT_EQ (chooser->getName(), "Save preset file");
    EXPECT_EQ (browserOf (*chooser)->getRoot(), documents);
    // The proposed file name comes from the current preset, Init.
    EXPECT_EQ (browserOf (*chooser)->getSelectedFile (0), documents.getChildFile ("Init.vamor"));
    shootScreen ("export-chooser", *chooser);
    ASSERT_TRUE (cancelChooser (*chooser));
    EXPECT_TRUE (dispatchPending());
    EXPECT_EQ (gui::topmostAlertWindow(), nullptr) << "cancelling shows nothing";
    EXPECT_FALSE (documents.getChildFile ("Init.vamor").exists()) << "and writes nothing";

    // With the presets folder: it starts there.
    ASSERT_EQ (processor.platform->saveUserPreset ("Kick", {}, false), corvane::saveResult::saved);
    // Makes Init current again, so an export that becomes current is visible in the name.
    processor.platform->loadFactoryPreset (0, false);
    const auto kick = corvane::userPresetFile ("Kick");
    const auto before = kick.loadFileAsString();
    setPlainValue (processor, "amount", 8.0f);

    const auto exportAs = [this] (const juce::String& name) -> juce::AlertWindow*
    {
        editor->savePresetFile();
        auto* box = waitForChooser();
        if (box == nullptr)
            return nullptr;
        EXPECT_EQ (browserOf (*box)->getRoot(), corvane::userPresetsFolder());
        // The name is typed without an extension, so the chooser never sees the existing
        // Kick.vamor. The question that follows comes from the editor.
        EXPECT_TRUE (chooseFile (*box, name));
        return gui::waitForAlert();
    };

    auto* question = exportAs ("Kick");
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), "Save preset file");
    EXPECT_EQ (messageOf (*question), "A file named \"Kick.vamor\" exists. Replace it?");
    EXPECT_EQ (gui::alertButtons (*question), "REPLACE|CANCEL");
    shootScreen ("export-replace-question", *question);
    ASSERT_TRUE (pressAlertButton (*question, "CANCEL"));
    EXPECT_TRUE (gui::waitForNoAlert());
    // CANCEL leaves both the file and the current preset as they were.
    EXPECT_EQ (kick.loadFileAsString(), before);
    EXPECT_EQ (processor.platform->currentName(), "Init");

    question = exportAs ("Kick");
    ASSERT_NE (question, nullptr);
    ASSERT_TRUE (pressAlertButton (*question, "REPLACE"));
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&kick] { return corvane::readPresetFile (kick)->values["amount"].equals (8.0); }));
    EXPECT_EQ (processor.platform->currentName(), "Kick") << "an export into the presets folder becomes current";
    EXPECT_EQ (processor.platform->currentBank(), corvane::PresetBank::user);

    // A new name writes at once.
    editor->savePresetFile();
    chooser = waitForChooser();
    ASSERT_NE (chooser, nullptr);
    EXPECT_EQ (browserOf (*chooser)->getSelectedFile (0).getFileName(), "Kick.vamor") << "named after the current preset";
    // A name with no file behind it is written without a question.
    ASSERT_TRUE (chooseFile (*chooser, "Snare"));
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [] { return corvane::userPresetFile ("Snare").existsAsFile(); }));
    EXPECT_EQ (gui::topmostAlertWindow(), nullptr);
}

TEST_F (PresetDialogs, ClosingTheEditorTakesItsChooserAndQuestionsAlong)
{
    open (1.0f);
    ASSERT_EQ (processor.platform->saveUserPreset ("Kick", {}, false), corvane::saveResult::saved);
    const auto kick = corvane::userPresetFile ("Kick");
    const auto before = kick.loadFileAsString();

    // The chooser open.
    editor->savePresetFile();
    // The SafePointer turns null if the chooser is deleted, so the wait below cannot touch a freed
    // component.
    juce::Component::SafePointer<juce::Component> chooser (waitForChooser());
    ASSERT_NE (chooser, nullptr);
    closeEditor();
    // The chooser counts as gone whether it was deleted or only hidden.
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&chooser] { return chooser == nullptr || ! chooser->isShowing(); }));
    EXPECT_TRUE (dispatchPending());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

    // The replace question open.
    open (1.0f);
    editor->savePresetFile();
    auto* box = waitForChooser();
    ASSERT_NE (box, nullptr);
    // Typed without an extension, so the replace question comes from the editor, as in the export
    // test.
    ASSERT_TRUE (chooseFile (*box, "Kick"));
    juce::Component::SafePointer<juce::AlertWindow> question (gui::waitForAlert());
    ASSERT_NE (question, nullptr);
    // A changed value means any write would change the file's bytes.
    setPlainValue (processor, "amount", 8.0f);
    closeEditor();
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&question] { return question == nullptr || ! question->isShowing(); }));
    EXPECT_TRUE (dispatchPending());
    // Closing the editor dropped the question unanswered, and the file kept its bytes.
    EXPECT_EQ (kick.loadFileAsString(), before) << "no answer, no write";

    // The chooser's own overwrite question goes with it too.
    open (1.0f);
    editor->savePresetFile();
    box = waitForChooser();
    ASSERT_NE (box, nullptr);
    // With the extension typed, the chooser itself finds the existing file.
    ASSERT_TRUE (chooseFile (*box, "Kick.vamor"));
    juce::Component::SafePointer<juce::AlertWindow> overwrite (gui::waitForAlert());
    ASSERT_NE (overwrite, nullptr) << "the chooser asks about a file it sees";
    shootScreen ("chooser-overwrite-question", *overwrite.getComponent());
    closeEditor();
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&overwrite] { return overwrite == nullptr || ! overwrite->isShowing(); }));
    EXPECT_TRUE (dispatchPending());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    // The chooser's own question closed with the editor, and nothing was written.
    EXPECT_EQ (kick.loadFileAsString(), before);
}
} // namespace
