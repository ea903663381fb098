/*
 * Checks the process-wide accent colour and the glass drawing helpers by drawing into software
 * images and reading back pixels. AccentScope sets the accent and puts back the previous one when
 * it goes, so each test sees the accent it chose. Key tests draw the same key with and without
 * text: textBounds finds where the text landed, and expectNear compares fills in premultiplied
 * form. The panel and text-editor tests check the fixed colours and indents those helpers set.
 */
#include "kit/glass/GlassDrawing.h"
#include "kit/graphics/AccentColour.h"
#include "kit/graphics/Fonts.h"
#include "kit/graphics/Palette.h"

#include "tests/support/JuceTestEnvironment.h"

#include <gtest/gtest.h>

namespace p = kest::palette;

namespace
{
// Restores the process-wide accent after a test changes it.
struct AccentScope
{
    // Saves the current accent before setting the new one, so nested scopes unwind in order to
    // whatever was there before.
    explicit AccentScope (juce::Colour accent) : saved (kest::accentColour()) { kest::setAccentColour (accent); }
    ~AccentScope() { kest::setAccentColour (saved); }
    juce::Colour saved;
};

// The field order matters, because the cases below build keys positionally as highlighted, down,
// enabled, primary, selected, text.
struct Key
{
    bool highlighted = false, down = false, enabled = true, primary = false, selected = false;
    juce::String text;
};

juce::Image drawKey (const Key& key)
{
    // A cleared, transparent software image, so every drawn pixel comes from the key alone.
    juce::Image image (juce::Image::ARGB, 120, 40, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    kest::drawGlassButton (g, { 0.0f, 0.0f, 120.0f, 40.0f }, key.text, key.highlighted, key.down, key.enabled,
                           key.primary, key.selected, 14.0f);
    return image;
}

// Pixels that differ from the key drawn without text.
juce::Rectangle<int> textBounds (const juce::Image& withText, const juce::Image& without)
{
    juce::Rectangle<int> box;
    // Stays empty if no pixel differs; otherwise it grows to the smallest rectangle that holds
    // every differing pixel.
    for (int y = 0; y < withText.getHeight(); ++y)
        for (int x = 0; x < withText.getWidth(); ++x)
            if (withText.getPixelAt (x, y) != without.getPixelAt (x, y))
                box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({ x, y, 1, 1 });
    return box;
}

// Compares stored (premultiplied) pixels, where faint colours keep their precision.
void expectNear (juce::Colour actual, juce::Colour expected, const juce::String& what, int tolerance = 2)
{
    // getPixelARGB gives the stored premultiplied values. A faint fill keeps small channel values
    // here, where undoing the premultiplication would magnify rounding.
    const auto a = actual.getPixelARGB();
    const auto e = expected.getPixelARGB();
    EXPECT_NEAR (a.getAlpha(), e.getAlpha(), tolerance) << what;
    EXPECT_NEAR (a.getRed(), e.getRed(), tolerance) << what;
    EXPECT_NEAR (a.getGreen(), e.getGreen(), tolerance) << what;
    EXPECT_NEAR (a.getBlue(), e.getBlue(), tolerance) << what;
}
} // namespace

TEST (AccentColour, StartsGoldAndKeepsWhatIsSet)
{
    EXPECT_EQ (kest::accentColour().getARGB(), 0xffe4a43cu);

    AccentScope brick (p::brick);
    // The scope sets brick, and the reading shows the accent holds exactly what was set.
    EXPECT_EQ (kest::accentColour().getARGB(), 0xffb5452au);
}

TEST (AccentColour, ContrastTextFollowsPerceivedBrightness)
{
    // Going by these cases, accents of brightness 0.42 or below take white text and those of 0.70
    // or above take the dark ember text.
    const std::pair<juce::Colour, juce::Colour> cases[] = {
        { p::brick, juce::Colours::white }, // brightness about 0.42
        { p::gold, p::ember950 },           // about 0.70
        { juce::Colours::white, p::ember950 },
        { juce::Colours::black, juce::Colours::white },
        { juce::Colour (0xff00ff00), p::ember950 }, // green alone: sqrt (0.691) = 0.83
        { juce::Colour (0xff0000ff), juce::Colours::white }, // blue alone: 0.26
    };

    for (const auto& [accent, text] : cases)
    {
        AccentScope scope (accent);
        EXPECT_EQ (kest::contrastTextColour().getARGB(), text.getARGB()) << accent.toString();
        // The form without an argument must agree with passing the current accent explicitly.
        EXPECT_EQ (kest::contrastTextColour (accent).getARGB(), text.getARGB()) << accent.toString();
    }
}

TEST (GlassKey, FillsByState)
{
    AccentScope gold (p::gold);
    const auto sheen = [] (float alpha) { return p::sheen.withAlpha (alpha); };

    // Sampled at (20, 20) on keys with no text, so only the fill shows. A disabled key keeps 0.4
    // of its fill: 0.06 * 0.4 for sheen, and 102 out of 255 for gold.
    const std::pair<Key, juce::Colour> cases[] = {
        { { false, false, true, false, false, {} }, sheen (0.06f) },
        { { true, false, true, false, false, {} }, sheen (0.10f) },
        { { true, false, true, false, true, {} }, sheen (0.16f) },
        { { false, false, false, false, false, {} }, sheen (0.06f * 0.4f) },
        { { false, false, true, true, false, {} }, p::gold },
        { { true, false, true, true, false, {} }, p::gold.brighter (0.12f) },
        { { true, true, true, true, false, {} }, p::gold.brighter (0.12f).darker (0.15f) },
        { { false, false, false, true, false, {} }, p::gold.withAlpha ((juce::uint8) 102) },
        // selected is ignored on a primary key
        { { false, false, true, true, true, {} }, p::gold },
    };

    for (const auto& [key, fill] : cases)
    {
        const auto what = juce::String ("highlighted ") + (key.highlighted ? "1" : "0") + " down " + (key.down ? "1" : "0")
                          + " enabled " + (key.enabled ? "1" : "0") + " primary " + (key.primary ? "1" : "0")
                          + " selected " + (key.selected ? "1" : "0");
        expectNear (drawKey (key).getPixelAt (20, 20), fill, what);
    }
}

TEST (GlassKey, PrimaryTextIsTheContrastColour)
{
    for (const auto accent : { p::gold, p::brick })
    {
        AccentScope scope (accent);
        Key key { false, false, true, true, false, "MMMMMMMM" };
        const auto image = drawKey (key);
        key.text = {};
        const auto box = textBounds (image, drawKey (key));
        ASSERT_FALSE (box.isEmpty());

        // The text's fullest pixel is the contrast colour itself.
        const auto text = kest::contrastTextColour();
        // 1000 starts above the largest possible sum of three channel differences, which is 3 *
        // 255 = 765.
        int closest = 1000;
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                closest = juce::jmin (closest, std::abs (c.getRed() - text.getRed()) + std::abs (c.getGreen() - text.getGreen())
                                                   + std::abs (c.getBlue() - text.getBlue()));
            }
        // Anti-aliased edges blend toward the fill, so only the closest pixel must come within 3
        // of the contrast colour.
        EXPECT_LE (closest, 3) << accent.toString();
    }
}

TEST (GlassKey, AKeyWithItsOwnAccentIsThePrimaryKeyInThatColour)
{
    AccentScope gold (p::gold);

    // Covers a plain, a pressed and a disabled state.
    for (const auto& [highlighted, down, enabled] : { std::tuple (false, false, true), std::tuple (true, true, true), std::tuple (false, false, false) })
    {
        juce::Image own (juce::Image::ARGB, 120, 40, true, juce::SoftwareImageType());
        {
            juce::Graphics g (own);
            kest::drawAccentGlassButton (g, { 0.0f, 0.0f, 120.0f, 40.0f }, "UPDATE", highlighted, down, enabled, p::brick, 14.0f);
        }

        // This inner scope makes brick the global accent only for the primary key drawn next, and
        // it restores gold at the end of each iteration.
        AccentScope brick (p::brick);
        const auto primary = drawKey ({ highlighted, down, enabled, true, false, "UPDATE" });

        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 120; ++x)
                ASSERT_EQ (own.getPixelAt (x, y), primary.getPixelAt (x, y)) << x << ", " << y;
    }
}

TEST (GlassKey, DisabledKeyIsDrawnAtFourTenthsAlphaTextIncluded)
{
    AccentScope gold (p::gold);
    Key enabled { false, false, true, true, false, "MMMMMMMM" };
    Key disabled = enabled;
    disabled.enabled = false;

    const auto full = drawKey (enabled);
    const auto faint = drawKey (disabled);
    // 102 is 0.4 of 255, the same faintness applied to both fill and text.
    const auto fill = p::gold.withAlpha ((juce::uint8) 102);
    const auto text = kest::contrastTextColour().withAlpha ((juce::uint8) 102);
    int checked = 0;

    // Where the enabled key shows pure text colour the glyph covers the pixel fully.
    for (int y = 0; y < full.getHeight(); ++y)
        for (int x = 0; x < full.getWidth(); ++x)
            if (full.getPixelAt (x, y) == kest::contrastTextColour())
            {
                expectNear (faint.getPixelAt (x, y), fill.overlaidWith (text), juce::String (x) + ", " + juce::String (y));
                ++checked;
            }

    // Requires more than ten such pixels, so the check cannot pass on a few stray matches.
    EXPECT_GT (checked, 10);
}

TEST (GlassKey, PressedTextDropsOnePixel)
{
    for (const bool primary : { false, true })
    {
        Key up { false, false, true, primary, false, "LOAD" };
        Key down = up;
        down.down = true;
        Key upBlank = up, downBlank = down;
        upBlank.text = downBlank.text = {};

        const auto upBox = textBounds (drawKey (up), drawKey (upBlank));
        const auto downBox = textBounds (drawKey (down), drawKey (downBlank));
        ASSERT_FALSE (upBox.isEmpty());
        // Both plain and primary keys shift their text box down by exactly one pixel when pressed,
        // with its size unchanged.
        EXPECT_EQ (downBox, upBox.translated (0, 1)) << "primary " << primary;
    }
}

TEST (GlassPanel, DarkFieldWithFaintRim)
{
    juce::Image image (juce::Image::ARGB, 100, 40, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        kest::drawGlassPanel (g, { 0.0f, 0.0f, 100.0f, 40.0f });
    }

    // The centre shows only the dark ember field at alpha 0x8c.
    expectNear (image.getPixelAt (50, 20), p::ember950.withAlpha ((juce::uint8) 0x8c), "inside");
    // The top row adds faint sheen at alpha 0x1a over the field, and allows a tolerance of 3 for
    // the two blends.
    expectNear (image.getPixelAt (50, 0), p::ember950.withAlpha ((juce::uint8) 0x8c).overlaidWith (p::sheen.withAlpha ((juce::uint8) 0x1a)), "rim", 3);
}

TEST (GlassTextBox, StyledToSitOnTheGlass)
{
    juce::TextEditor box;
    kest::styleTextEditor (box, "Search presets, tags, descriptions...", true);

    // The editor draws no background or outline of its own, so the glass beneath shows through.
    const std::pair<int, juce::uint32> colours[] = {
        { juce::TextEditor::backgroundColourId, 0x00000000 },
        { juce::TextEditor::textColourId, 0xfff8eae5 },
        { juce::TextEditor::outlineColourId, 0x00000000 },
        { juce::TextEditor::focusedOutlineColourId, 0x00000000 },
        { juce::TextEditor::highlightColourId, 0x33fbe9e0 },
        { juce::CaretComponent::caretColourId, 0xfff8eae5 },
    };

    for (const auto& [id, argb] : colours)
        EXPECT_EQ (box.findColour (id).getARGB(), argb) << juce::String::toHexString (id);

    EXPECT_EQ (box.getTextToShowWhenEmpty(), "Search presets, tags, descriptions...");
    // The search style, with true passed, indents the text to 32 pixels; the plain style indents
    // it to only 10.
    EXPECT_EQ (box.getLeftIndent(), 32);
    EXPECT_EQ (box.getTopIndent(), 7);
    // The font matches face 1 at 15 points from makeFont, compared by height.
    EXPECT_FLOAT_EQ (box.getFont().getHeight(), kest::makeFont (1, 15.0f, 0.02f).getHeight());

    juce::TextEditor plain;
    kest::styleTextEditor (plain, "Name", false);
    EXPECT_EQ (plain.getLeftIndent(), 10);
}
