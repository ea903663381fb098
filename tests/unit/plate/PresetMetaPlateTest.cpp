/*
 * Tests PresetMetaPlate logic without a window: geometry, tag normalising and completion, key
 * handling, saving and when it is allowed, and deletion. The Shown fixture builds a parent
 * component and shows a plate on it. Its save callback records every Values it receives and
 * answers with the accept flag, which lets tests make a save fail. A SafePointer becomes null once
 * the plate is deleted. settle and waitUntilGone pump the message loop so posted change messages
 * and deferred deletions run before the checks.
 */
#include "kit/presets/PresetMetaPlate.h"

#include "tests/support/JuceTestEnvironment.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <optional>

// The metadata plate without a window: its geometry, tag rules, completion and
// lifecycle. Typing, clicks and pictures are in the window tests (tests/gui/plate).
namespace
{
using Plate = kest::PresetMetaPlate;

// About 960 / 900, so a plate laid out 900 wide and scaled by this covers a 960-pixel parent.
constexpr float editorScale = 1.0666667f;

struct Shown
{
    // The save callback captures this, so a Shown must stay where it was built. The defaults give
    // an editable "My preset" in "User", the categories User, Drums and Bass, the suggestions
    // "dirty" then "drums", and a 960×340 parent at the editor scale.
    explicit Shown (bool nameEditable = true, Plate::Values values = { "My preset", "User", {}, {} },
                    Plate::Options options = { juce::StringArray ("User", "Drums", "Bass"), {}, juce::StringArray ("dirty", "drums") },
                    juce::Point<int> size = { 960, 340 }, float scale = editorScale)
    {
        parent = std::make_unique<juce::Component>();
        parent->setSize (size.x, size.y);
        plate = Plate::show (*parent, "Save preset", nameEditable, std::move (values), std::move (options),
                             [this] (const Plate::Values& v) { saved.push_back (v); return accept; }, scale);
    }

    // Text typed into the tag box, and the change messages handled.
    void typeTag (const juce::String& text)
    {
        plate->getTagBox().insertTextAtCaret (text);
        settle();
    }

    // The predicate never becomes true, so this always pumps for the whole 50 before returning.
    static void settle() { vamor::test::pumpMessages (50, [] { return false; }); }

    std::unique_ptr<juce::Component> parent;
    juce::Component::SafePointer<Plate> plate;
    std::vector<Plate::Values> saved;
    // Left true by default. AFailedSaveKeepsTheCardAndWhatWasTyped sets it false so the plate must
    // stay open.
    bool accept = true; // what the save callback answers
};

bool waitUntilGone (const juce::Component::SafePointer<Plate>& plate)
{
    // True only if the plate was deleted before the deadline.
    return vamor::test::pumpMessages (vamor::test::conditionDeadlineMs, [&] { return plate == nullptr; });
}
} // namespace

TEST (PresetMetaPlate, NormaliseTagsTable)
{
    // The cases cover lower-casing, stripping any run of leading '#', trimming, dropping empty
    // pieces and removing duplicates in first-seen order. Inner spaces are kept, so "mix bus" and
    // "mix  bus" stay distinct, and a '#' inside a tag stays.
    const std::pair<const char*, juce::StringArray> cases[] = {
        { "", {} },
        { "Punchy", juce::StringArray ("punchy") },
        { " #Drums , punchy,", juce::StringArray ("drums", "punchy") },
        { "##Warm, # warm ,WARM", juce::StringArray ("warm") },
        { ",, , #,", {} },
        { "Mix Bus, mix bus, Mix  Bus", juce::StringArray ("mix bus", "mix  bus") },
        { "b,a,b,c,a", juce::StringArray ("b", "a", "c") },
        { "tag#inside, #", juce::StringArray ("tag#inside") },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (Plate::normaliseTags (text), expected) << text;
}

TEST (PresetMetaPlate, CoversTheParentAndCentresTheCardRoundingHalvesAway)
{
    struct Case
    {
        juce::Point<int> parent;
        float scale;
        juce::Rectangle<int> plate, card;
    };

    // The plate is the parent divided by the scale, and the 480×296 card is centred in it. Traced:
    // 960 / 1.0666667 = 900 and 340 / 1.0666667 ≈ 318.75, which becomes 319. Then (900 − 480) / 2
    // = 210 and (319 − 296) / 2 = 11.5, which becomes 12. A 400×200 parent gives negative offsets,
    // so the card may stick out of the plate.
    const Case cases[] = {
        { { 960, 340 }, editorScale, { 0, 0, 900, 319 }, { 210, 12, 480, 296 } }, // 11.5 rounds to 12
        { { 960, 340 }, 1.0f, { 0, 0, 960, 340 }, { 240, 22, 480, 296 } },
        { { 961, 341 }, 1.0f, { 0, 0, 961, 341 }, { 241, 23, 480, 296 } }, // 240.5 and 22.5 go up
        { { 400, 200 }, 1.0f, { 0, 0, 400, 200 }, { -40, -48, 480, 296 } },
    };

    for (const auto& c : cases)
    {
        Shown shown (true, {}, {}, c.parent, c.scale);
        ASSERT_NE (shown.plate, nullptr);
        EXPECT_EQ (shown.plate->getParentComponent(), shown.parent.get());
        EXPECT_EQ (shown.plate->getBounds(), c.plate) << c.parent.toString();
        EXPECT_EQ (shown.plate->getCardBounds(), c.card) << c.parent.toString();
        EXPECT_EQ (shown.plate->getTransform(), juce::AffineTransform::scale (c.scale));
        EXPECT_TRUE (shown.plate->isVisible());
        // The backdrop follows the parent's pixel size, not the plate's, so it is half of
        // c.parent.x.
        EXPECT_EQ (shown.plate->getBackdrop().getWidth(), c.parent.x / 2);
    }
}

TEST (PresetMetaPlate, StartsFromTheValuesWithCategoriesAndNormalisedTags)
{
    {
        // Given tags are normalised as one text: "#Punchy" and "punchy, Drums" become punchy and
        // drums. "Bass" is index 2 of User, Drums, Bass.
        Shown shown (true, { "Kick", "Bass", juce::StringArray ("#Punchy", "punchy, Drums"), "Tight" });
        EXPECT_EQ (shown.plate->getNameBox().getText(), "Kick");
        EXPECT_EQ (shown.plate->getNameBox().getHighlightedRegion(), juce::Range<int> (0, 4)) << "the name is selected";
        EXPECT_FALSE (shown.plate->getNameBox().isReadOnly());
        EXPECT_EQ (shown.plate->getDescriptionBox().getText(), "Tight");
        EXPECT_EQ (shown.plate->getTags(), juce::StringArray ("punchy", "drums"));
        EXPECT_EQ (shown.plate->getCategoryIndex(), 2);
        EXPECT_FALSE (shown.plate->getTagBox().isVisible());
        EXPECT_FALSE (shown.plate->isTagInputOpen());
    }
    {
        // Categories are matched exactly; none given means "User", and one the
        // list lacks is offered after it.
        Shown shown (false, { "Kick", "bass", {}, {} }, { {}, {}, {} });
        EXPECT_EQ (shown.plate->getCategories(), juce::StringArray ("User", "bass"));
        EXPECT_EQ (shown.plate->getCategoryIndex(), 1);
        EXPECT_TRUE (shown.plate->getNameBox().isReadOnly());
        EXPECT_EQ (shown.plate->collectValues().category, "bass");
    }
    {
        // The caller's tag rule replaces the default one.
        Plate::Options options { juce::StringArray ("User"), [] (const juce::String& text)
                                 { return juce::StringArray::fromTokens (text.toUpperCase(), ";", {}); }, {} };
        Shown shown (true, { "Kick", "User", juce::StringArray ("a;b", "c"), {} }, std::move (options));
        EXPECT_EQ (shown.plate->getTags(), juce::StringArray ("A", "B,C"));
    }
}

TEST (PresetMetaPlate, CompletionTable)
{
    struct Case
    {
        const char* typed;
        juce::StringArray chips;
        const char* expected;
    };

    // A completion is the first suggestion, in the given order, that starts with the trimmed,
    // lower-cased text, differs from it and is not already a chip.
    const Case cases[] = {
        { "dr", {}, "drums" },
        { "dr", juce::StringArray ("drums"), "" }, // already a chip
        { "drums", {}, "" },                 // a completion must differ from the prefix
        { "DR", {}, "drums" },               // the prefix is lower-cased
        { "  dr ", {}, "drums" },
        { "d", {}, "dirty" }, // the suggestions' order decides
        { "d", juce::StringArray ("dirty"), "drums" },
        { "x", {}, "" },
        { "   ", {}, "" },
    };

    for (const auto& c : cases)
    {
        // setText without notification, so the text is not committed before completeTag runs.
        Shown shown (true, { "Kick", "User", c.chips, {} });
        shown.plate->getTagBox().setText (c.typed, false);
        EXPECT_EQ (shown.plate->completeTag(), c.expected) << "'" << c.typed << "' with " << c.chips.joinIntoString (",");
    }

    // Suggestions are compared as given: an upper-case one never completes.
    Shown upper (true, {}, { {}, {}, juce::StringArray ("Drums") });
    upper.plate->getTagBox().setText ("dr", false);
    EXPECT_EQ (upper.plate->completeTag(), "");
}

TEST (PresetMetaPlate, CommaCommitsTheTypedTags)
{
    // One step after another, as typed into the tag box.
    struct Case
    {
        const char* typed;
        juce::StringArray chips;
        const char* left;
    };

    // The steps run on one plate and build on each other. A repeated "punchy," adds nothing. ", "
    // commits the waiting "warm". "Dirty, #Sm" commits dirty and leaves "#Sm", which "ooth ,"
    // turns into "#Smooth ,", so smooth is committed.
    const Case steps[] = {
        { "Punchy,", juce::StringArray ("punchy"), "" },
        { " #Drums ,", juce::StringArray ("punchy", "drums"), "" },
        { "punchy,", juce::StringArray ("punchy", "drums"), "" },
        { "warm", juce::StringArray ("punchy", "drums"), "warm" }, // no comma yet
        { ", ", juce::StringArray ("punchy", "drums", "warm"), "" },
        // Keys faster than the change message: the part after the last comma
        // is still being typed and stays in the box.
        { "Dirty, #Sm", juce::StringArray ("punchy", "drums", "warm", "dirty"), "#Sm" },
        { "ooth ,", juce::StringArray ("punchy", "drums", "warm", "dirty", "smooth"), "" },
    };

    Shown shown;
    for (const auto& step : steps)
    {
        shown.typeTag (step.typed);
        EXPECT_EQ (shown.plate->getTags(), step.chips) << step.typed;
        EXPECT_EQ (shown.plate->getTagBox().getText(), step.left) << step.typed;
    }

    // Besides emptying the box, a commit leaves it with nothing to undo.
    EXPECT_FALSE (shown.plate->getTagBox().undo()) << "a commit clears the box's history";
    EXPECT_EQ (shown.plate->getTagBox().getText(), "");
}

TEST (PresetMetaPlate, ReturnInTheTagBoxCommitsTextOrSaves)
{
    Shown shown;
    auto& box = shown.plate->getTagBox();

    // Return with text in the box only turns that text into a tag; the plate neither saves nor
    // closes.
    shown.typeTag ("Warm");
    box.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    Shown::settle();
    EXPECT_EQ (shown.plate->getTags(), juce::StringArray ("warm"));
    EXPECT_TRUE (shown.saved.empty());

    // Only white space: Return saves, with nothing more as a tag.
    shown.typeTag ("   ");
    box.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    Shown::settle();
    ASSERT_EQ (shown.saved.size(), 1u);
    EXPECT_EQ (shown.saved[0].tags, juce::StringArray ("warm"));
    EXPECT_EQ (shown.saved[0].name, "My preset");
    EXPECT_TRUE (waitUntilGone (shown.plate));
}

TEST (PresetMetaPlate, EscapeClearsTheTagBoxFirstThenCloses)
{
    Shown shown;
    auto& box = shown.plate->getTagBox();

    // The first Escape only empties the box; the typed "wa" is not kept as a tag.
    shown.typeTag ("wa");
    box.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    Shown::settle();
    ASSERT_NE (shown.plate, nullptr);
    EXPECT_EQ (box.getText(), "");
    EXPECT_FALSE (shown.plate->isClosing());
    EXPECT_TRUE (shown.plate->getTags().isEmpty());

    box.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    // The plate may already be deleted when the predicate runs, so either null or closing counts.
    EXPECT_TRUE (vamor::test::pumpMessages (vamor::test::conditionDeadlineMs, [&] { return shown.plate == nullptr || shown.plate->isClosing(); }));
    EXPECT_TRUE (waitUntilGone (shown.plate));
    EXPECT_TRUE (shown.saved.empty()) << "cancelling reports nothing";
}

TEST (PresetMetaPlate, PlateKeysNeedNoModifiersAndAreAllConsumed)
{
    using KP = juce::KeyPress;
    using MK = juce::ModifierKeys;

    struct Case
    {
        KP key;
        bool saves, closes;
    };

    // Only a bare Return saves and closes, and only a bare Escape closes. Any modifier, and any
    // other key such as Tab, does nothing, yet keyPressed still reports every key as handled.
    const Case cases[] = {
        { KP (KP::returnKey), true, true },
        { KP (KP::returnKey, MK::shiftModifier, 0), false, false },
        { KP (KP::returnKey, MK::ctrlModifier, 0), false, false },
        { KP (KP::escapeKey), false, true },
        { KP (KP::escapeKey, MK::altModifier, 0), false, false },
        { KP ('z', MK::ctrlModifier, 0), false, false },
        { KP (KP::tabKey), false, false },
    };

    for (const auto& c : cases)
    {
        // A fresh plate per case, since Return and Escape start closing it.
        Shown shown;
        EXPECT_TRUE (shown.plate->keyPressed (c.key)) << c.key.getTextDescription();
        EXPECT_EQ (shown.saved.size(), c.saves ? 1u : 0u) << c.key.getTextDescription();
        EXPECT_EQ (shown.plate->isClosing(), c.closes) << c.key.getTextDescription();
    }
}

TEST (PresetMetaPlate, SaveCollectsTrimmedValuesWithTheUnfinishedTag)
{
    Shown shown (true, { "  Kick bus ", "Drums", juce::StringArray ("punchy"), "  Tight low end  " });
    // Text left unfinished in the box is part of the collected values.
    shown.plate->getTagBox().setText ("Warm, punchy", false);

    // Name and description come back trimmed. The box's "Warm, punchy" is normalised and added
    // after the existing chips, so the repeated punchy is dropped.
    const auto values = shown.plate->collectValues();
    EXPECT_EQ (values.name, "Kick bus");
    EXPECT_EQ (values.category, "Drums");
    EXPECT_EQ (values.tags, juce::StringArray ("punchy", "warm"));
    EXPECT_EQ (values.description, "Tight low end");

    shown.plate->save();
    // Once a save has started closing, further saves and close() do not reach the callback again.
    // The plate is hidden at once and deleted later.
    shown.plate->save(); // closing already: nothing more
    shown.plate->close();
    ASSERT_EQ (shown.saved.size(), 1u);
    EXPECT_EQ (shown.saved[0].tags, values.tags);
    EXPECT_FALSE (shown.plate->isVisible());
    EXPECT_TRUE (waitUntilGone (shown.plate));
}

TEST (PresetMetaPlate, EmptyNameSavesOnlyWhenFixed)
{
    {
        // An editable name that is blank after trimming is refused: nothing is reported and the
        // plate stays open.
        Shown shown (true, { "   ", "User", {}, {} });
        shown.plate->save();
        EXPECT_TRUE (shown.saved.empty());
        EXPECT_FALSE (shown.plate->isClosing());
    }
    {
        // A name that is not editable is saved even when empty. Return in the description box also
        // saves.
        Shown shown (false, { "", "User", {}, {} });
        shown.plate->getDescriptionBox().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        Shown::settle();
        ASSERT_EQ (shown.saved.size(), 1u);
        EXPECT_EQ (shown.saved[0].name, "");
    }
}

TEST (PresetMetaPlate, SaveCallbackMayDeleteTheParent)
{
    auto parent = std::make_unique<juce::Component>();
    parent->setSize (960, 340);
    int calls = 0;
    // The callback destroys the parent, which takes the plate with it while save() is still
    // running.
    juce::Component::SafePointer<Plate> plate = Plate::show (*parent, "Save preset", true, { "Kick", "User", {}, {} }, {},
                                                             [&] (const Plate::Values&)
                                                             {
                                                                 ++calls;
                                                                 parent.reset();
                                                                 return true;
                                                             },
                                                             editorScale);
    plate->save();
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (parent, nullptr);
    EXPECT_EQ (plate, nullptr) << "the plate went with its parent";
    // Pumping afterwards checks that nothing queued by the plate runs on the deleted object.
    Shown::settle(); // nothing is left to run
}

// A category the list does not know (an older version's, another machine's) is
// kept unless the user picks another; it never turns into the first one.
TEST (PresetMetaPlate, ACategoryTheListDoesNotKnowIsKept)
{
    struct Case
    {
        const char* category;
        const char* shown;
        int offered; // categories in the menu
    };
    // "Podcast" is unknown, so it is appended and four categories are offered. "Bass" matches
    // exactly, giving three. An empty category shows "User". "drums" differs in case from "Drums",
    // so it is appended as a fourth.
    const Case cases[] = { { "Podcast", "Podcast", 4 }, { "Bass", "Bass", 3 }, { "", "User", 3 }, { "drums", "drums", 4 } };

    for (const auto& c : cases)
    {
        Shown shown (false, { "Mine", c.category, juce::StringArray ("warm"), {} });
        EXPECT_EQ (shown.plate->getCategories()[shown.plate->getCategoryIndex()], c.shown) << c.category;
        EXPECT_EQ (shown.plate->getCategories().size(), c.offered) << c.category;

        shown.plate->save();
        ASSERT_EQ (shown.saved.size(), 1u);
        EXPECT_EQ (shown.saved[0].category, c.shown) << c.category;
    }
}

TEST (PresetMetaPlate, AFailedSaveKeepsTheCardAndWhatWasTyped)
{
    Shown shown;
    // The callback still runs and records the values, but its false answer keeps the plate open.
    shown.accept = false;
    shown.plate->getNameBox().setText ("Kick bus", false);
    shown.plate->getDescriptionBox().setText ("Tight", false);
    shown.typeTag ("punchy,");

    shown.plate->save();
    Shown::settle();
    ASSERT_NE (shown.plate, nullptr);
    EXPECT_FALSE (shown.plate->isClosing());
    EXPECT_TRUE (shown.plate->isVisible());
    const auto kept = shown.plate->collectValues();
    EXPECT_EQ (kept.name, "Kick bus");
    EXPECT_EQ (kept.description, "Tight");
    EXPECT_EQ (kept.tags, juce::StringArray ("punchy"));

    shown.accept = true;
    shown.plate->save();
    EXPECT_TRUE (waitUntilGone (shown.plate));
    // Both attempts reached the callback, the refused one and the accepted one.
    EXPECT_EQ (shown.saved.size(), 2u);
}

// What is wrong with a typed name is said in the card before anything is saved,
// and goes once the name changes. A fixed name is not checked.
TEST (PresetMetaPlate, ANameTheCheckRefusesIsSaidInTheCard)
{
    // Builds a new Options for each plate. checkName returns a message for a name it refuses, or
    // an empty string for one it accepts.
    const auto options = []
    {
        Plate::Options o { juce::StringArray ("User"), {}, {}, {} };
        o.checkName = [] (const juce::String& name) { return name.containsChar ('\t') ? juce::String ("No tabs") : juce::String(); };
        return o;
    };

    Shown shown (true, { "Tab\there", "User", {}, {} }, options());
    // The check runs before the callback, so a refused name reports nothing and the message shows
    // as the plate's problem.
    shown.plate->save();
    Shown::settle();
    EXPECT_TRUE (shown.saved.empty());
    ASSERT_NE (shown.plate, nullptr);
    EXPECT_EQ (shown.plate->getProblem(), "No tabs");
    EXPECT_FALSE (shown.plate->isClosing());

    // The change is sent as a notification, and handling it clears the problem.
    shown.plate->getNameBox().setText ("Tab here", true);
    Shown::settle();
    EXPECT_EQ (shown.plate->getProblem(), "");
    shown.plate->save();
    ASSERT_EQ (shown.saved.size(), 1u);
    EXPECT_EQ (shown.saved[0].name, "Tab here");

    // With the name not editable, checkName is not applied and the save goes through.
    Shown fixed (false, { "Tab\there", "User", {}, {} }, options());
    fixed.plate->save();
    EXPECT_EQ (fixed.saved.size(), 1u) << "an existing preset's name is not the user's to fix here";
}

TEST (PresetMetaPlate, GoesAtOnceWithItsParentEvenWhileClosing)
{
    {
        Shown shown;
        // Deleting the parent deletes the plate at once.
        shown.parent.reset();
        EXPECT_EQ (shown.plate, nullptr);
    }
    {
        Shown shown;
        // The same holds after close() has queued the plate's own deletion.
        shown.plate->close();
        shown.parent.reset();
        EXPECT_EQ (shown.plate, nullptr);
        Shown::settle(); // the pending deletion finds nothing
    }
}

TEST (PresetMetaPlate, ThirtyLongTagsOverflowIntoACount)
{
    juce::StringArray many;
    for (int i = 0; i < 30; ++i)
        many.add ("analog warmth " + juce::String (i));

    Shown shown (true, { "Kick", "User", many, {} });
    const auto layout = shown.plate->chipLayout();
    const auto card = shown.plate->getCardBounds();
    // The right-hand limit of the chip row, 34 + 407 pixels in from the card's left edge.
    const auto limit = card.getX() + 34 + 407;

    ASSERT_GT (layout.fitted, 0);
    ASSERT_LT (layout.fitted, 30);
    // The rects are the fitted chips, then the count chip, then the add-tag chip, so there are
    // fitted + 2 of them.
    ASSERT_EQ (layout.rects.size(), (size_t) layout.fitted + 2);

    // Chips start 39 pixels into the card, 144 down, each 20 high with a 6-pixel gap.
    auto x = card.getX() + 39;
    for (int i = 0; i < layout.fitted; ++i)
    {
        const auto& chip = layout.rects[(size_t) i];
        EXPECT_EQ (chip.getX(), x);
        EXPECT_EQ (chip.getY(), card.getY() + 144);
        EXPECT_EQ (chip.getHeight(), 20);
        x = chip.getRight() + 6;
    }

    const auto overflow = layout.rects[(size_t) layout.fitted];
    const auto addTag = layout.rects.back();
    EXPECT_EQ (overflow, juce::Rectangle<int> (x, card.getY() + 144, 34, 20));
    // 40 = the count chip's width of 34 plus the 6-pixel gap.
    EXPECT_EQ (addTag.getX(), overflow.getX() + 40);
    EXPECT_LE (addTag.getRight(), limit);
    // Chips that do not fit are only hidden; getTags still returns all 30.
    EXPECT_EQ (shown.plate->getTags().size(), 30) << "hidden tags are kept";
}

TEST (PresetMetaPlate, LastTagTakesTheRoomTheCountWouldNeed)
{
    // Grow the last of a row of tags until it no longer fits: the longest one
    // that fits leaves less than the overflow chip's 40 pixels before the "+ ADD TAG" chip.
    juce::StringArray tags;
    for (int i = 0; i < 3; ++i)
        tags.add ("room" + juce::String (i));

    juce::String last = "x";
    juce::Rectangle<int> lastChip, addTag;
    int limit = 0;

    // Lengthens the last tag by one "x" per round until it no longer fits. Only the layout of the
    // last round that fitted is kept.
    for (;; last << "x")
    {
        auto all = tags;
        all.add (last);
        Shown shown (true, { "Kick", "User", all, {} });
        const auto layout = shown.plate->chipLayout();

        if (layout.fitted < all.size())
            break;

        lastChip = layout.rects[(size_t) layout.fitted - 1];
        addTag = layout.rects.back();
        limit = shown.plate->getCardBounds().getX() + 34 + 407;
    }

    ASSERT_FALSE (lastChip.isEmpty());
    // With every tag fitted there is no count chip, so add-tag follows the last chip after the
    // usual 6-pixel gap.
    EXPECT_EQ (addTag.getX(), lastChip.getRight() + 6);
    EXPECT_LE (addTag.getRight(), limit);
    // The count chip and its gap would need 40 more pixels, and that would cross the limit.
    EXPECT_GT (addTag.getRight() + 40, limit) << "a count chip would not have fitted";
}

TEST (PresetMetaPlate, KeptLayerPaintsThePictureOfTheStepByStepPaint)
{
    struct Panel : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colour (0xff30405a));
            for (int i = 0; i < 12; ++i)
            {
                g.setColour (juce::Colour::fromHSV ((float) i / 12.0f, 0.6f, 0.9f, 1.0f));
                g.fillRect (i * 80, 40 + (i % 3) * 90, 50, 120);
            }
        }
    };

    // Renders the plate at scale, either through paint, the kept layer, or through paintUncached,
    // which draws step by step. The image is rounded up so a partial last row or column exists.
    const auto render = [] (Plate& plate, float scale, bool kept)
    {
        juce::Image image (juce::Image::RGB, (int) std::ceil ((float) plate.getWidth() * scale),
                           (int) std::ceil ((float) plate.getHeight() * scale), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        if (kept)
            plate.paint (g);
        else
            plate.paintUncached (g);
        return image;
    };

    for (const auto scale : { 0.75f * editorScale, editorScale, 2.0f * editorScale, 1.0f })
    {
        Panel parent;
        parent.setSize (960, 340);
        // With no save callback, the plate is only shown and painted.
        juce::Component::SafePointer<Plate> plate = Plate::show (parent, "Save preset", true, { "Kick", "Drums", juce::StringArray ("punchy"), {} },
                                                                 {}, nullptr, editorScale);
        const auto kept = render (*plate, scale, true);
        const auto stepByStep = render (*plate, scale, false);
        ASSERT_EQ (kept.getBounds(), stepByStep.getBounds());

        // Whole pixels of the plate: a last, partly covered row or column lies
        // outside the parent.
        int largest = 0;
        // The loops truncate, so only pixels the plate covers completely are compared.
        for (int y = 0; y < (int) ((float) plate->getHeight() * scale); ++y)
            for (int x = 0; x < (int) ((float) plate->getWidth() * scale); ++x)
            {
                const auto a = kept.getPixelAt (x, y), b = stepByStep.getPixelAt (x, y);
                const auto d = juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                           std::abs (a.getBlue() - b.getBlue()));
                largest = juce::jmax (largest, d);

            }

        // At most one step per colour channel between the kept picture and the step-by-step one.
        EXPECT_LE (largest, 1) << "scale " << scale;
        delete plate.getComponent();
    }
}
