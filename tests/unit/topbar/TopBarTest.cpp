/*
 * Tests the TopBar component: its starting size, labels and eleven child keys, where its keys sit
 * as the width changes, how the slot selection toggles the A and B keys, where the badge and bank
 * label fall, and its cached background image. key() finds keys by component name. paintAt()
 * renders the whole bar into a software image at a chosen scale so that pixels can be read.
 * ProbedTopBar reaches the protected background cache, to show when the image is rebuilt and when
 * it is reused.
 */
#include "kit/graphics/Fonts.h"
#include "kit/graphics/Palette.h"
#include "kit/topbar/TopBar.h"

#include <gtest/gtest.h>

namespace
{
// Opens the cached background to the test.
struct ProbedTopBar : kest::TopBar
{
    ProbedTopBar() : kest::TopBar ("VAMOR") {}
    using kest::TopBar::backgroundImage;
    using kest::TopBar::backgroundImageScale;
};

// Searches only direct children. It throws instead of returning null, so a renamed key fails the
// test with the key's name rather than crashing.
juce::Button& key (kest::TopBar& bar, const juce::String& name)
{
    for (auto* child : bar.getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getName() == name)
            return *b;

    throw std::runtime_error ("no key " + name.toStdString());
}

juce::Image paintAt (kest::TopBar& bar, float scale)
{
    // The image is the bar's size times the scale, rounded, and the scale transform lets the bar
    // paint in its own coordinates at that pixel density.
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) bar.getWidth() * scale),
                       juce::roundToInt ((float) bar.getHeight() * scale), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    bar.paintEntireComponent (g, false);
    return image;
}

// A juce::String built from a plain char pointer is meant for ASCII, so multi-byte text goes
// through fromUTF8.
juce::String utf8 (const char* s) { return juce::String::fromUTF8 (s); }
} // namespace

TEST (TopBar, StartsWithItsDefaultsAndElevenKeys)
{
    kest::TopBar bar ("VAMOR");
    EXPECT_EQ (bar.getWidth(), 1000);
    EXPECT_EQ (bar.getHeight(), 40);
    EXPECT_EQ (bar.getPresetName(), "Default");
    EXPECT_EQ (bar.getBank(), "FACTORY");
    EXPECT_TRUE (bar.getBadge().isEmpty());
    EXPECT_EQ (bar.getNumChildComponents(), 11);
    // The copy key's name stays "A > B" while its text carries the arrow, so the name works as a
    // fixed handle for finding it.
    EXPECT_EQ (key (bar, "A > B").getButtonText(), utf8 ("A \xe2\x86\x92 B"));
    EXPECT_TRUE (key (bar, "A").getToggleState());
    EXPECT_EQ (&bar.getMenuKey(), &key (bar, "menu"));
}

TEST (TopBar, RightHandKeysKeepTheirDistanceFromTheRightEdge)
{
    kest::TopBar bar ("VAMOR");

    // Each right-hand key moves by exactly the change in width: 40 pixels from 960 to 1000, and
    // 960 pixels from 960 to 1920. So the menu key always ends 12 pixels from the right edge; at
    // width 960, 919 + 29 = 948.
    for (const auto& [width, a, b, copy, menu] : { std::tuple { 960, 799, 829, 859, 919 },
                                                   std::tuple { 1000, 839, 869, 899, 959 },
                                                   std::tuple { 1920, 1759, 1789, 1819, 1879 } })
    {
        bar.setSize (width, 40);
        EXPECT_EQ (key (bar, "A").getBounds(), juce::Rectangle<int> (a, 8, 24, 23)) << width;
        EXPECT_EQ (key (bar, "B").getBounds(), juce::Rectangle<int> (b, 8, 24, 23)) << width;
        EXPECT_EQ (key (bar, "A > B").getBounds(), juce::Rectangle<int> (copy, 8, 52, 23)) << width;
        EXPECT_EQ (key (bar, "menu").getBounds(), juce::Rectangle<int> (menu, 7, 29, 25)) << width;
        // The left-hand keys stay where they are.
        EXPECT_EQ (key (bar, "prev").getBounds(), juce::Rectangle<int> (114, 8, 22, 23));
        EXPECT_EQ (key (bar, "redo").getBounds(), juce::Rectangle<int> (622, 8, 28, 24));
    }
}

TEST (TopBar, SlotKeysFollowTheSlotAndTheCopyKeyItsLabel)
{
    kest::TopBar bar ("VAMOR");
    auto& a = key (bar, "A");
    auto& b = key (bar, "B");
    auto& copy = key (bar, "A > B");

    // setSlot takes the slot index and the copy key's new label together.
    bar.setSlot (1, utf8 ("B \xe2\x86\x92 A"));
    EXPECT_FALSE (a.getToggleState());
    EXPECT_TRUE (b.getToggleState());
    EXPECT_EQ (copy.getButtonText(), utf8 ("B \xe2\x86\x92 A"));

    // An index that is neither 0 nor 1 leaves both slot keys off.
    bar.setSlot (2, "?");
    EXPECT_FALSE (a.getToggleState());
    EXPECT_FALSE (b.getToggleState());
}

TEST (TopBar, BadgeSitsInsideTheRightEndOfThePill)
{
    kest::TopBar bar ("VAMOR");
    EXPECT_TRUE (bar.badgeArea().isEmpty());

    bar.setBadge ("UPDATE");
    // The badge is the text's width in the bar's font plus 16 pixels, with its right edge fixed at
    // 412.9; at width 1000 it must also lie inside nameArea.
    const auto w = kest::makeFont (2, 10.0f, 0.12f).getStringWidthFloat ("UPDATE") + 16.0f;
    EXPECT_EQ (bar.badgeArea(), juce::Rectangle<float> (412.9f - w, 11.5f, w, 16.0f));
    EXPECT_TRUE (kest::TopBar::nameArea().contains (bar.badgeArea()));
}

TEST (TopBar, BankLabelEndsBeforeTheBadgeOrAtTheirFixedEdge)
{
    // The bank text's right edge, found by its colour within the pill, left of any badge.
    const auto bankRight = [] (kest::TopBar& bar)
    {
        const auto image = paintAt (bar, 1.0f);
        const auto end = bar.badgeArea().isEmpty() ? 418 : (int) bar.badgeArea().getX();
        int right = -1;
        for (int x = 142; x < end; ++x)
            for (int y = 12; y < 28; ++y)
                if (const auto c = image.getPixelAt (x, y); c.getRed() > 0x90 && c.getGreen() < 0x70 && c.getBlue() < 0x60)
                    right = juce::jmax (right, x);
        return right;
    };

    kest::TopBar bar ("VAMOR");
    bar.setSize (960, 40);
    bar.setPresetName ("Init", "FACTORY");
    // With no badge, the label ends near x 407.
    EXPECT_NEAR (bankRight (bar), 407, 2);

    bar.setBadge ("UPDATE");
    // With a badge, the label ends about 8 pixels left of it.
    EXPECT_NEAR (bankRight (bar), (int) (bar.badgeArea().getX() - 8.0f), 2);

    bar.setPresetName ("Init", {});
    bar.setBadge ({});
    EXPECT_EQ (bankRight (bar), -1); // no label at all
}

TEST (TopBar, BackgroundCacheFollowsScaleAndWidthButNotHeight)
{
    ProbedTopBar bar;
    bar.setSize (960, 40);

    paintAt (bar, 1.0f);
    const auto first = bar.backgroundImage();
    EXPECT_EQ (first.getWidth(), 960);
    EXPECT_EQ (first.getHeight(), 40);
    EXPECT_FLOAT_EQ (bar.backgroundImageScale(), 1.0f);

    paintAt (bar, 1.0f);
    EXPECT_EQ (bar.backgroundImage(), first); // same image: nothing rebuilt

    bar.setSize (960, 44);
    paintAt (bar, 1.0f);
    // A height change alone reuses the cached image, which stays 40 pixels tall; only width and
    // scale trigger a rebuild.
    EXPECT_EQ (bar.backgroundImage(), first);

    // A new scale rebuilds the image at the current size times the scale: 960 × 2 = 1920 and 44 ×
    // 2 = 88.
    paintAt (bar, 2.0f);
    EXPECT_EQ (bar.backgroundImage().getWidth(), 1920);
    EXPECT_EQ (bar.backgroundImage().getHeight(), 88);
    EXPECT_FLOAT_EQ (bar.backgroundImageScale(), 2.0f);

    const auto atTwo = bar.backgroundImage();
    bar.setSize (1000, 44);
    paintAt (bar, 2.0f);
    // A width change at the same scale rebuilds: 1000 × 2 = 2000.
    EXPECT_NE (bar.backgroundImage(), atTwo);
    EXPECT_EQ (bar.backgroundImage().getWidth(), 2000);
}

// The editor has the background made beside its other work before the first paint.
TEST (TopBar, APreparedBackgroundIsTheOneThePaintAtThatScaleUses)
{
    ProbedTopBar bar;
    bar.setSize (960, 40);

    // prepareBackground builds the cache ahead of painting. Asking again at the same scale and
    // then painting at it keeps that image, while painting at 1.0 replaces it.
    bar.prepareBackground (2.0f);
    const auto prepared = bar.backgroundImage();
    EXPECT_EQ (prepared.getWidth(), 1920);

    bar.prepareBackground (2.0f);
    paintAt (bar, 2.0f);
    EXPECT_EQ (bar.backgroundImage(), prepared);

    paintAt (bar, 1.0f);
    EXPECT_NE (bar.backgroundImage(), prepared);
}

TEST (TopBar, BackgroundIsLitWithADarkBottomLine)
{
    kest::TopBar bar ("VAMOR");
    bar.setSize (960, 40);
    const auto image = paintAt (bar, 1.0f);

    // The bottom row at y 39 keeps one flat colour, while row 2 carries the lighting.
    EXPECT_EQ (image.getPixelAt (700, 39), juce::Colour (0xff150809)); // no sheen on the bottom line
    // Darker on the left, lighter in the streak at 70 % of the width.
    EXPECT_LT (image.getPixelAt (60, 2).getBrightness(), image.getPixelAt (700, 2).getBrightness());
    EXPECT_TRUE (image.getPixelAt (700, 2).isOpaque());
}
