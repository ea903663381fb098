#include "kit/graphics/Palette.h"
#include "kit/look/MenuLook.h"
#include "kit/presets/PresetMetaPlate.h"
#include "resources/PanelImages.h"

#include "tests/support/gui/GuiHarness.h"
#include "tests/support/gui/ScaledWindowTest.h"

#include <gtest/gtest.h>

// The metadata plate over an editor-sized parent in a real window at 75, 100 and
// 200 %: typed into through the window's peer (focus, Tab, commas, Return and
// Escape as JUCE routes them), clicked on its chips, keys and category menu, and
// photographed for review in build/screenshots/plate/.
namespace
{
namespace gui = vamor::test::gui;
using Plate = kest::PresetMetaPlate;

constexpr float editorScale = 1.0666667f;

// The editor's 960 x 340 canvas as the plate sees it: a top bar over the panel
// art, and the kit's menu look, which the editor makes everyone's.
class EditorStandIn : public juce::Component
{
public:
    EditorStandIn()
    {
        setOpaque (true);
        setSize (960, 340);
        setLookAndFeel (&look);
    }

    ~EditorStandIn() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (kest::palette::ember950);
        g.setColour (kest::palette::ember50);
        g.setFont (18.0f);
        g.drawText ("VAMOR", 16, 0, 200, 40, juce::Justification::centredLeft);

        const auto art = filmStripImage ("bg", true, "jpg");
        if (art.isValid())
            g.drawImage (art, { 0.0f, 40.0f, 960.0f, 300.0f }, juce::RectanglePlacement::stretchToFit);
    }

private:
    kest::MenuLook look;
};

// The category menu opens inside the plate (its parent component), not as a
// window of its own.
juce::Component* menuInside (juce::Component& c)
{
    for (auto* child : c.getChildren())
    {
        if (child->isShowing() && child->getName() == "menu")
            return child;
        if (auto* found = menuInside (*child))
            return found;
    }
    return nullptr;
}

// How much neighbouring pixels differ along a row of the parent: high for
// sharp text, low once blurred.
float roughness (const juce::Image& shot, juce::Component& parent, float y, float x0, float x1)
{
    float sum = 0.0f;
    auto previous = gui::pixelAt (shot, gui::windowPixelOf (parent, { x0, y }));
    for (auto x = x0 + 1.0f; x < x1; x += 1.0f)
    {
        const auto pixel = gui::pixelAt (shot, gui::windowPixelOf (parent, { x, y }));
        sum += std::abs (pixel.getBrightness() - previous.getBrightness());
        previous = pixel;
    }
    return sum;
}

Plate::Options options()
{
    return { juce::StringArray ("User", "Drums", "Vocal", "Bass", "Guitar", "Keys / Synth", "Mix Bus", "Master"), {},
             juce::StringArray ("dirty", "drums", "glue", "smooth", "warm") };
}

class PlateWindowTest : public gui::ScaledWindowTest
{
protected:
    // Shows the plate over the parent and waits until its first box has the focus.
    Plate* open (bool nameEditable, Plate::Values values, Plate::Options options = ::options())
    {
        plate = Plate::show (parent, nameEditable ? "Save preset" : "Edit preset", nameEditable, std::move (values),
                             options, [this] (const Plate::Values& v) { saved.push_back (v); return accept; }, editorScale);
        auto& first = nameEditable ? plate->getNameBox() : plate->getDescriptionBox();
        EXPECT_TRUE (vamor::test::pumpMessages (vamor::test::conditionDeadlineMs, [&] { return first.hasKeyboardFocus (true); }));
        return plate;
    }

    juce::Point<float> centreOf (juce::Rectangle<int> r) const { return r.toFloat().getCentre(); }
    juce::Rectangle<int> onCard (int x, int y, int w, int h) const
    {
        return juce::Rectangle<int> (x, y, w, h) + plate->getCardBounds().getPosition();
    }
    // Well inside the keys, whatever the exact width of their texts.
    juce::Point<float> saveKey() const { return centreOf (onCard (436, 258, 1, 6)); }
    juce::Point<float> cancelKey() const { return centreOf (onCard (352, 258, 1, 6)); }
    juce::Rectangle<int> addTagChip() const { return plate->chipLayout().rects.back(); }

    // Waits until the plate's repaints have reached the screen, then keeps the picture.
    juce::Image shoot (const juce::String& name)
    {
        const auto shot = gui::capture (parent);
        gui::saveScreenshot (shot, "plate", name + "-" + percent());
        return shot;
    }

    bool settle (const std::function<bool()>& condition) { return vamor::test::pumpMessages (vamor::test::conditionDeadlineMs, condition); }

    EditorStandIn parent;
    juce::Component::SafePointer<Plate> plate;
    std::vector<Plate::Values> saved;
    bool accept = true; // what the save callback answers
};

TEST_P (PlateWindowTest, SaveCardTakesNameTagsAndCategoryTypedThroughThePeer)
{
    gui::TestWindow window (parent, GetParam());
    ASSERT_TRUE (window.isReady());
    open (true, { "My preset", "User", {}, {} });
    ASSERT_NE (plate, nullptr);
    EXPECT_EQ (plate->getBounds(), juce::Rectangle<int> (0, 0, 900, 319));
    EXPECT_EQ (plate->getCardBounds().getPosition(), juce::Point<int> (210, 12));
    EXPECT_EQ (plate->getNameBox().getHighlightedText(), "My preset");
    shoot ("save-card");

    gui::typeText ("Kick bus");
    EXPECT_EQ (plate->getNameBox().getText(), "Kick bus") << "typing replaces the selected name";

    gui::click (*plate, centreOf (addTagChip()));
    ASSERT_TRUE (settle ([&] { return plate->getTagBox().hasKeyboardFocus (true); }));
    EXPECT_TRUE (plate->isTagInputOpen());

    gui::typeText ("Punchy,");
    EXPECT_TRUE (settle ([&] { return plate->getTags() == juce::StringArray ("punchy"); })) << plate->getTags().joinIntoString (",");
    gui::typeText (" #Drums ,");
    EXPECT_TRUE (settle ([&] { return plate->getTags() == juce::StringArray ("punchy", "drums"); }));
    gui::typeText ("punchy,");
    EXPECT_TRUE (settle ([&] { return plate->getTagBox().isEmpty(); }));
    EXPECT_EQ (plate->getTags(), juce::StringArray ("punchy", "drums"));

    // Tab takes the completion; "dr" offers nothing new, "sm" offers "smooth".
    gui::typeText ("dr");
    EXPECT_EQ (plate->completeTag(), "");
    gui::pressKey (juce::KeyPress (juce::KeyPress::backspaceKey));
    gui::pressKey (juce::KeyPress (juce::KeyPress::backspaceKey));
    gui::typeText ("SM");
    EXPECT_TRUE (gui::pressKey (juce::KeyPress (juce::KeyPress::tabKey)));
    EXPECT_TRUE (settle ([&] { return plate->getTags().contains ("smooth"); }));
    EXPECT_TRUE (plate->getTagBox().hasKeyboardFocus (true)) << "Tab stays in the tag input";

    gui::typeText ("wa");
    ASSERT_EQ (plate->completeTag(), "warm");
    shoot ("save-card-completion");

    // A press on the completion shown beside the box takes it and keeps typing there.
    const auto box = plate->getTagBox().getBounds();
    gui::click (*plate, { (float) box.getRight() + 20.0f, box.toFloat().getCentreY() });
    EXPECT_TRUE (settle ([&] { return plate->getTags().contains ("warm"); }));
    EXPECT_TRUE (plate->getTagBox().hasKeyboardFocus (true));
    EXPECT_TRUE (plate->isTagInputOpen());

    gui::click (*plate, centreOf (onCard (298, 81, 148, 30)));
    juce::Component::SafePointer<juce::Component> item;
    ASSERT_TRUE (settle ([&]
    {
        auto* menu = menuInside (*plate);
        item = menu != nullptr ? gui::findMenuItem (*menu, "Keys / Synth") : nullptr;
        return item != nullptr;
    }));
    // A menu ignores a release in its first 250 ms.
    const auto shown = juce::Time::getMillisecondCounter();
    settle ([&] { return juce::Time::getMillisecondCounter() > shown + 300; });
    gui::mouseMove (*item, item->getLocalBounds().toFloat().getCentre());
    shoot ("save-card-category-menu");
    ASSERT_NE (item, nullptr);
    gui::click (*item);
    EXPECT_TRUE (settle ([&] { return plate->getCategoryIndex() == 5; }));
    EXPECT_FALSE (plate->isTagInputOpen()) << "the tag input closes when it loses the focus";
    shoot ("save-card-filled");

    // The plate itself has the focus now: Return saves.
    EXPECT_TRUE (gui::pressKey (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_EQ (saved.size(), 1u);
    EXPECT_EQ (saved[0].name, "Kick bus");
    EXPECT_EQ (saved[0].category, "Keys / Synth");
    EXPECT_EQ (saved[0].tags, juce::StringArray ("punchy", "drums", "smooth", "warm"));
    EXPECT_EQ (saved[0].description, "");
    EXPECT_TRUE (settle ([&] { return plate == nullptr; })) << "the plate deletes itself";
    EXPECT_EQ (parent.getNumChildComponents(), 0);
}

TEST_P (PlateWindowTest, EscapeClearsTheTagFirstAndThenCancels)
{
    gui::TestWindow window (parent, GetParam());
    ASSERT_TRUE (window.isReady());
    open (true, { "My preset", "User", {}, {} });

    gui::click (*plate, centreOf (addTagChip()));
    ASSERT_TRUE (settle ([&] { return plate->getTagBox().hasKeyboardFocus (true); }));
    gui::typeText ("warm");
    gui::pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (settle ([&] { return plate->getTagBox().isEmpty(); }));
    ASSERT_NE (plate, nullptr);
    EXPECT_TRUE (plate->isShowing());

    gui::pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (settle ([&] { return plate == nullptr; }));
    EXPECT_TRUE (saved.empty());
}

TEST_P (PlateWindowTest, CancelKeyAndChipCrossesWorkWithTheMouse)
{
    gui::TestWindow window (parent, GetParam());
    ASSERT_TRUE (window.isReady());
    open (true, { "Bus glue", "Mix Bus", juce::StringArray ("glue", "warm", "smooth"), "Gentle" });

    const auto warm = plate->chipLayout().rects[1];
    gui::mouseMove (*plate, centreOf (warm));
    shoot ("save-card-chip-hover");
    gui::click (*plate, centreOf (warm));
    EXPECT_EQ (plate->getTags(), juce::StringArray ("glue", "smooth"));

    // An empty editable name does not save: the name box gets the focus back.
    plate->getNameBox().setText ("", false);
    gui::click (*plate, saveKey());
    EXPECT_TRUE (settle ([&] { return plate->getNameBox().hasKeyboardFocus (true); }));
    EXPECT_TRUE (saved.empty());
    ASSERT_NE (plate, nullptr);

    gui::typeText ("Bus glue 2");
    gui::click (*plate, saveKey());
    ASSERT_EQ (saved.size(), 1u);
    EXPECT_EQ (saved[0].name, "Bus glue 2");
    EXPECT_EQ (saved[0].category, "Mix Bus");
    EXPECT_EQ (saved[0].tags, juce::StringArray ("glue", "smooth"));
    EXPECT_TRUE (settle ([&] { return plate == nullptr; }));

    open (true, { "Other", "User", {}, {} });
    gui::click (*plate, cancelKey());
    EXPECT_TRUE (settle ([&] { return plate == nullptr; }));
    EXPECT_EQ (saved.size(), 1u) << "CANCEL reports nothing";
}

TEST_P (PlateWindowTest, EditCardKeepsTheNameAndSavesFromTheDescription)
{
    gui::TestWindow window (parent, GetParam());
    ASSERT_TRUE (window.isReady());
    open (false, { "Drum Bus Slam", "Drums", juce::StringArray ("punchy", "drums", "parallel"), "" });
    shoot ("edit-card");

    gui::typeText ("Hard and loud");
    gui::click (plate->getNameBox());
    gui::typeText ("xyz");
    EXPECT_EQ (plate->getNameBox().getText(), "Drum Bus Slam") << "the name is fixed";

    gui::click (plate->getDescriptionBox());
    gui::pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (settle ([&] { return saved.size() == 1; }));
    ASSERT_EQ (saved.size(), 1u);
    EXPECT_EQ (saved[0].name, "Drum Bus Slam");
    EXPECT_EQ (saved[0].description, "Hard and loud");
    EXPECT_EQ (saved[0].tags, juce::StringArray ("punchy", "drums", "parallel"));
}

TEST_P (PlateWindowTest, ManyTagsShowACountAndTheCardCoversTheDimmedParent)
{
    gui::TestWindow window (parent, GetParam());
    ASSERT_TRUE (window.isReady());
    const auto before = gui::capture (parent);

    juce::StringArray many;
    for (int i = 0; i < 30; ++i)
        many.add ("analog warmth " + juce::String (i + 1));

    open (true, { "Thirty tags", "Master", many, "Every chip that fits, then a count" });
    const auto layout = plate->chipLayout();
    ASSERT_LT (layout.fitted, 30);
    const auto shot = shoot ("save-card-overflow");

    // Outside the card the parent shows blurred: its sharp title is soft; inside, the card.
    EXPECT_LT (roughness (shot, parent, 20.0f, 10.0f, 150.0f), roughness (before, parent, 20.0f, 10.0f, 150.0f) * 0.25f);

    const auto inCard = gui::windowPixelOf (*plate, centreOf (onCard (240, 36, 4, 4)));
    const auto cardPixel = gui::pixelAt (shot, inCard);
    EXPECT_GT (cardPixel.getRed(), cardPixel.getBlue()) << "a warm card";

    // The "+N" count sits in its own chip, drawn in the hint colour.
    const auto count = layout.rects[(size_t) layout.fitted].toFloat();
    bool inked = false;
    for (float x = count.getX() + 4; x < count.getRight() - 4; x += 0.5f)
        inked = inked || gui::pixelAt (shot, gui::windowPixelOf (*plate, { x, count.getCentreY() })).getBrightness() > 0.5f;
    EXPECT_TRUE (inked) << "the count is drawn";
}

INSTANTIATE_TEST_SUITE_P (Scales, PlateWindowTest, ::testing::Values (0.75f, 1.0f, 2.0f), gui::scaleName);
} // namespace
