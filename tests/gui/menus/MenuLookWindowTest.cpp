/*
 * Opens the kit's menu from a button in a real window at three scales and checks it through the
 * menu's own window: the row sizes, picking a row by its text, a tooltip row's tip, walking into a
 * submenu by keyboard, and the panel drawn when the window is opaque. MenuHost builds a fresh menu
 * on every click of its key and gives it the menu look. It records each row action in ran and each
 * menu result in closed. The fixture clicks that key and waits for the menu window before a test
 * reads any row. Each test gets a new host, so ran starts empty and closed starts at zero.
 */
#include "kit/graphics/Palette.h"
#include "kit/look/MenuLook.h"
#include "kit/look/TooltipLook.h"
#include "kit/menus/MenuDrawing.h"
#include "kit/menus/MenuRows.h"
#include "kit/menus/MenuTooltips.h"
#include "kit/menus/TipRow.h"

#include "tests/support/gui/GuiHarness.h"
#include "tests/support/gui/ScaledWindowTest.h"

#include <gtest/gtest.h>

// A menu in the kit's look, opened from a real window at 75, 100 and 200 %:
// its rows, picking through the menu's own window, and the tips of its
// tooltip rows, which only a tooltip window of no parent can show.
namespace
{
namespace gui = vamor::test::gui;
using vamor::test::pumpMessages;

// Builds a juce::String from UTF-8, so that the multi-byte characters in the tip texts below
// arrive intact.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

// Stands in for an editor: a dark component with one key that opens the menu, plus an editor-style
// tooltip window that must not show the menu's tips.
class MenuHost : public juce::Component
{
public:
    MenuHost()
    {
        addAndMakeVisible (menuKey);
        menuKey.setBounds (20, 20, 80, 28);
        // Tests open the menu only through a real click on this key, so the menu is placed against
        // the key as the target component.
        menuKey.onClick = [this] { showMenu(); };
        editorTips.setLookAndFeel (&tooltipLook);
        setSize (420, 240);
    }

    ~MenuHost() override
    {
        // Closes any menu left open, so that no menu window stays on screen after the host is
        // gone.
        juce::PopupMenu::dismissAllActiveMenus();
        editorTips.setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff172036)); }

    juce::PopupMenu buildMenu()
    {
        // Makes one action per row. Each action appends the row's tag to ran, so a test can tell
        // which row ran; for example, picking "Smart release" leaves ran as {"smart"}.
        const auto run = [this] (const char* what) { return [this, what] { ran.add (what); }; };

        juce::PopupMenu sizes;
        // Only the "100 %" row passes true as the last argument, matching the "100 %" shown beside
        // the "UI size" row.
        for (const auto* size : { "75 %", "100 %", "125 %", "150 %", "200 %" })
            sizes.addItem (kest::menuItemWithShortcut (size, {}, run (size), true, juce::String (size) == "100 %"));

        juce::PopupMenu hpf;
        for (const auto* choice : { "Off", "60 Hz", "90 Hz", "150 Hz" })
            hpf.addItem (kest::menuItemWithShortcut (choice, juce::String (choice) == "Off" ? "default" : "", run (choice), true,
                                                     juce::String (choice) == "90 Hz"));

        juce::PopupMenu menu;
        // Rows wrapped by withTooltip are drawn by a TipRow child that covers the row; the tooltip
        // test reaches this row's TipRow as child 0.
        menu.addItem (kest::withTooltip (kest::menuItemWithShortcut ("Init preset", {}, run ("init"), true, false),
                                         utf8 ("INIT \xc2\xb7 every musical control back to its default (the session settings stay)")));
        menu.addItem (kest::withTooltip (kest::menuItemWithShortcut ("Keep preset list open", "OFF", run ("keep open"), true, false),
                                         utf8 ("KEEP OPEN \xc2\xb7 on: a click in the preset list loads the preset and the list stays open")));
        menu.addSeparator();
        menu.addItem (kest::withTooltip (kest::submenuItemWithShortcut ("UI size", sizes, "100 %"),
                                         utf8 ("UI SIZE \xc2\xb7 window size from 75 to 200 % (100 % by default)")));
        menu.addItem (kest::withTooltip (kest::menuItemWithShortcut ("Tooltips", "ON", run ("tooltips"), true, false),
                                         utf8 ("TOOLTIPS \xc2\xb7 show or hide these help balloons")));
        menu.addSeparator();
        // The keyboard test relies on Down skipping this header and the separators around it.
        menu.addSectionHeader ("SOUND");
        menu.addItem (kest::submenuItemWithShortcut ("Sidechain HPF", hpf, "90 Hz"));
        menu.addItem (kest::menuItemWithShortcut ("Smart release", "ON", run ("smart"), true, false));
        menu.addItem (kest::menuItemWithShortcut ("VCA colour", "OFF", run ("colour"), false, false));
        menu.addItem (kest::menuItemWithShortcut ("MIDI learn", {}, run ("learn"), true, true));
        menu.addSeparator();
        menu.addItem (kest::menuItemWithShortcut ("About VAMOR", "v1.1.3", run ("about"), true, false));
        return menu;
    }

    void showMenu()
    {
        auto menu = buildMenu();
        menu.setLookAndFeel (&menuLook);
        // The minimum width of 236 is the floor that the first test checks on every row.
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&menuKey).withMinimumWidth (236),
                            // The menu's result arrives a message after it closes: a menu still open
                            // when the test ends answers after this host has gone.
                            menuTips.whileOpen (true, [host = juce::Component::SafePointer<MenuHost> (this)] (int)
                            {
                                if (host != nullptr)
                                    ++host->closed;
                            }));
    }

    // The look shared by the menu and each of its submenus.
    kest::MenuLook menuLook;
    kest::TooltipLook tooltipLook;
    // Built from tooltipLook, so it must stay declared after tooltipLook: members are initialised
    // in declaration order.
    kest::MenuTooltips menuTips { tooltipLook };
    juce::TextButton menuKey { "MENU" };
    // Parented to the host with a 700 ms delay. The tooltip test checks that it stays hidden while
    // the menu's own tooltip window shows a tip.
    juce::TooltipWindow editorTips { this, 700 }; // as the editor's own
    juce::StringArray ran;
    // Counts the menu results that reach a live host. Tests wait for 1 after a pick.
    int closed = 0;
};

// Fixture parameterised by scale. Each test shows host in its own gui::TestWindow at that scale.
class MenuLookWindow : public gui::ScaledWindowTest
{
protected:
    void TearDown() override
    {
        // Runs before the base tear-down, while the scaled window set up by the base is still
        // there.
        gui::parkPointer();
        ScaledWindowTest::TearDown();
    }

    // Tests assert that the result is not null before they use it as the open menu.
    juce::Component* openMenu()
    {
        gui::click (host.menuKey);
        return gui::waitForMenu();
    }

    MenuHost host;
};

TEST_P (MenuLookWindow, RowsTakeTheLooksSizesAndArePickedByText)
{
    gui::TestWindow window (host, GetParam());
    ASSERT_TRUE (window.isReady());
    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);

    auto* tooltips = gui::findMenuItem (*menu, "Tooltips");
    auto* smart = gui::findMenuItem (*menu, "Smart release");
    ASSERT_NE (tooltips, nullptr);
    ASSERT_NE (smart, nullptr);
    // The same 21 is expected at 75, 100 and 200 %, so row heights are in component units and do
    // not depend on the scale.
    EXPECT_EQ (tooltips->getHeight(), 21);
    EXPECT_EQ (smart->getHeight(), 21);
    EXPECT_EQ (tooltips->getWidth(), smart->getWidth()); // a tooltip row is as wide as the rest
    // At least the 236 minimum width requested when the menu was shown.
    EXPECT_GE (smart->getWidth(), 236);

    // The tooltip row covers its whole row, as an ordinary item's drawing does.
    ASSERT_EQ (tooltips->getNumChildComponents(), 1);
    EXPECT_EQ (tooltips->getChildComponent (0)->getBounds(), tooltips->getLocalBounds());

    gui::saveScreenshot (gui::capture (*menu), "menus", "menu-" + percent());

    // Picking a row must run that row's action alone, send exactly one result, and leave no menu
    // window open.
    ASSERT_TRUE (gui::pickMenuItem ("Smart release"));
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [this] { return host.closed == 1; }));
    EXPECT_EQ (host.ran, juce::StringArray ("smart"));
    EXPECT_EQ (gui::topmostMenuWindow(), nullptr);
}

TEST_P (MenuLookWindow, TooltipRowShowsItsTipAndRunsItsAction)
{
    gui::TestWindow window (host, GetParam());
    ASSERT_TRUE (window.isReady());
    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);
    ASSERT_NE (host.menuTips.getWindow(), nullptr);

    auto* keepOpen = gui::findMenuItem (*menu, "Keep preset list open");
    ASSERT_NE (keepOpen, nullptr);
    // A tooltip row's drawing is a kest::TipRow. The cast fails, and the test stops, if the row
    // was built as an ordinary item.
    auto* row = dynamic_cast<kest::TipRow*> (keepOpen->getChildComponent (0));
    ASSERT_NE (row, nullptr);

    // Hovering inside the row must both highlight it and bring up the menu's tooltip window, so
    // the wait below needs both together.
    gui::hover (*row, { 60.0f, 10.0f });
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [this, row] { return host.menuTips.getWindow()->isVisible() && row->isItemHighlighted(); }));
    // The menu's tooltip window shows the tip that the TipRow reports for itself.
    EXPECT_EQ (host.menuTips.getWindow()->getTipFor (*row), row->getTooltip());
    EXPECT_FALSE (host.editorTips.isVisible()) << "the editor's own tooltip window sees only its own window";

    gui::saveScreenshot (gui::capture ({ menu, host.menuTips.getWindow() }), "menus", "menu-tooltip-" + percent());

    // A click on the TipRow must still choose the row: it runs the "keep open" action and closes
    // the menu.
    gui::click (*row, { 60.0f, 10.0f });
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [this] { return host.closed == 1; }));
    EXPECT_EQ (host.ran, juce::StringArray ("keep open"));
    EXPECT_EQ (host.menuTips.getWindow(), nullptr); // gone with the menu
}

TEST_P (MenuLookWindow, SubmenuOpensFromTheKeyboardInTheSameLook)
{
    gui::TestWindow window (host, GetParam());
    ASSERT_TRUE (window.isReady());
    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);
    auto* hpf = gui::findMenuItem (*menu, "Sidechain HPF");
    ASSERT_NE (hpf, nullptr);

    // Down walks the rows (separators and the header are skipped); a highlighted
    // row takes the accessibility focus.
    const auto highlighted = [hpf] { return hpf->getAccessibilityHandler()->hasFocus (false); };
    // At most 20 presses, so a row that never becomes highlighted ends the loop and fails the
    // assert instead of hanging.
    for (int i = 0; i < 20 && ! highlighted(); ++i)
        gui::pressKey (juce::KeyPress (juce::KeyPress::downKey));
    ASSERT_TRUE (highlighted());
    gui::saveScreenshot (gui::capture (*menu), "menus", "menu-keyboard-" + percent());

    // A row that only opens a submenu is no choice of its own: Right opens it.
    gui::pressKey (juce::KeyPress (juce::KeyPress::rightKey));
    // Waits for a menu window that opens from the one already open.
    auto* sub = gui::waitForMenu (vamor::test::conditionDeadlineMs, menu);
    ASSERT_NE (sub, nullptr) << "the menu closed or showed no submenu";
    ASSERT_NE (gui::findMenuItem (*sub, "90 Hz"), nullptr);
    gui::saveScreenshot (gui::capture (*sub), "menus", "submenu-" + percent());
    // Opening a submenu is not a result, so the result callback has not run yet.
    EXPECT_EQ (host.closed, 0);

    // A pick inside the submenu closes the whole menu with a single result and runs that choice's
    // action.
    ASSERT_TRUE (gui::pickMenuItem ("60 Hz"));
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [this] { return host.closed == 1; }));
    EXPECT_EQ (host.ran, juce::StringArray ("60 Hz"));
}

TEST_P (MenuLookWindow, AnOpaqueMenuWindowShowsThePanelOverItsDarkestToneNotWhite)
{
    gui::TestWindow window (host, GetParam());
    ASSERT_TRUE (window.isReady());
    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);
    // No compositor on this display: the framework makes the window opaque and fills it white.
    ASSERT_TRUE (menu->isOpaque());

    const auto shot = gui::capture (*menu);
    ASSERT_TRUE (shot.isValid());
    gui::saveScreenshot (shot, "menus", "menu-window-" + percent());

    // What the look draws for an opaque window, at the window's own pixel size.
    const auto zoom = (float) shot.getWidth() / (float) menu->getWidth();
    // Reference image at the capture's pixel size: white as the framework fills an opaque window,
    // then the look's window drawing for the opaque case at the same zoom.
    juce::Image expected (juce::Image::RGB, shot.getWidth(), shot.getHeight(), false, juce::SoftwareImageType());
    {
        juce::Graphics g (expected);
        g.addTransform (juce::AffineTransform::scale (zoom));
        g.fillAll (juce::Colours::white);
        kest::drawMenuWindow (g, menu->getLocalBounds().toFloat(), true);
    }

    // Allows up to 3 per channel, which absorbs small rounding differences between the window
    // capture and the software drawing.
    const auto close = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 3 && std::abs (a.getGreen() - b.getGreen()) <= 3
            && std::abs (a.getBlue() - b.getBlue()) <= 3;
    };
    const auto right = shot.getWidth() - 1, bottom = shot.getHeight() - 1;
    // All four corner pixels of the capture must be ember950, the panel's darkest tone, and not
    // the white fill.
    for (const auto corner : { juce::Point<int> (0, 0), juce::Point<int> (right, 0), juce::Point<int> (0, bottom),
                               juce::Point<int> (right, bottom) })
        EXPECT_TRUE (close (gui::pixelAt (shot, corner), kest::palette::ember950))
            << corner.toString() << ": " << gui::pixelAt (shot, corner).toDisplayString (true);

    // The panel in the border beside the rows, high and low.
    for (const auto y : { 0.25f, 0.5f, 0.9f })
    {
        // x = 5 lies in the border beside the rows. It is sampled at 25, 50 and 90 % of the height
        // and compared with the reference drawing.
        const auto at = gui::windowPixelOf (*menu, { 5.0f, (float) menu->getHeight() * y });
        EXPECT_TRUE (close (gui::pixelAt (shot, at), expected.getPixelAt (at.x, at.y)))
            << at.toString() << ": " << gui::pixelAt (shot, at).toDisplayString (true) << ", drawn "
            << expected.getPixelAt (at.x, at.y).toDisplayString (true);
    }
}

// Every test in the suite runs at 0.75, 1.0 and 2.0 scale, named by gui::scaleName.
INSTANTIATE_TEST_SUITE_P (Scales, MenuLookWindow, ::testing::Values (0.75f, 1.0f, 2.0f), gui::scaleName);
} // namespace
