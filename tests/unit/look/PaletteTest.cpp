#include "kit/KestLookAndFeel.h"
#include "kit/Palette.h"
#include "kit/TooltipLook.h"

#include <gtest/gtest.h>

namespace p = kest::palette;

TEST (Palette, NamedColoursHaveTheirFixedValues)
{
    const std::pair<juce::Colour, juce::uint32> cases[] = {
        { p::slate950, 0xff0e1424 }, { p::slate900, 0xff172036 }, { p::slate800, 0xff222d48 },
        { p::slate700, 0xff323e5c }, { p::slate600, 0xff4a5672 }, { p::slate500, 0xff68728a },
        { p::slate400, 0xff8c95a8 }, { p::slate300, 0xffb3b9c6 }, { p::slate200, 0xffd5d8df },
        { p::slate100, 0xffebecef }, { p::slate50, 0xfff4f1ea },
        { p::ember950, 0xff220e0f }, { p::ember900, 0xff361716 }, { p::ember800, 0xff4a201f },
        { p::ember700, 0xff652b28 }, { p::ember600, 0xff883a33 }, { p::ember500, 0xffb34c3e },
        { p::ember400, 0xffca7569 }, { p::ember300, 0xffdca49c }, { p::ember200, 0xffebccc8 },
        { p::ember100, 0xfff5e6e4 }, { p::ember50, 0xfff8eae5 },
        { p::accent, 0xffd23a1a }, { p::gold, 0xffe4a43c }, { p::paleGold, 0xfff5deae },
        { p::sheen, 0xfffbe9e0 }, { p::tooltipFill, 0xfff3ead3 }, { p::tooltipText, 0xff1d1a10 },
        { p::brick, 0xffb5452a }, { p::linen, 0xfff5dfce }, { p::ivory, 0xfffff6ea },
        { p::chipSlamFill, 0xff9a3520 }, { p::chipSlamText, 0xfff5dfce },
        { p::chipExpandFill, 0xff3b3532 }, { p::chipExpandText, 0xffe6d6c8 },
        { p::chipGateFill, 0xffe8862a }, { p::chipGateText, 0xff1e140c },
    };

    for (const auto& [colour, argb] : cases)
        EXPECT_EQ (colour.getARGB(), argb) << juce::String::toHexString ((int) argb);
}

TEST (Palette, EmberRampIsTheSlateRampTintedTowardTheAccent)
{
    const std::pair<juce::Colour, juce::Colour> steps[] = {
        { p::slate950, p::ember950 }, { p::slate900, p::ember900 }, { p::slate800, p::ember800 },
        { p::slate700, p::ember700 }, { p::slate600, p::ember600 }, { p::slate500, p::ember500 },
        { p::slate400, p::ember400 }, { p::slate300, p::ember300 }, { p::slate200, p::ember200 },
        { p::slate100, p::ember100 }, { p::slate50, p::ember50 },
    };

    for (const auto& [slate, ember] : steps)
    {
        const auto tinted = kest::tintTowardAccent (slate);
        EXPECT_EQ (tinted.getARGB(), ember.getARGB()) << slate.toString();
        EXPECT_EQ (tinted.getAlpha(), 0xff);
    }

    EXPECT_EQ (kest::tintTowardAccent (p::slate800).getARGB(), 0xff4a201fu);
    EXPECT_EQ (kest::tintTowardAccent (p::slate50).getARGB(), 0xfff8eae5u);
}

TEST (KestLookAndFeel, SetsTheControlAndTooltipColours)
{
    kest::KestLookAndFeel look;
    const std::pair<int, juce::uint32> ids[] = {
        { juce::Slider::thumbColourId, 0xffe4a43c },
        { juce::Slider::trackColourId, 0x99e4a43c },
        { juce::Slider::rotarySliderFillColourId, 0xffe4a43c },
        { juce::ToggleButton::tickColourId, 0xffe4a43c },
        { juce::TooltipWindow::backgroundColourId, 0xfff3ead3 },
        { juce::TooltipWindow::textColourId, 0xff1d1a10 },
        { juce::TooltipWindow::outlineColourId, 0x00000000 },
    };

    for (const auto& [id, argb] : ids)
        EXPECT_EQ (look.findColour (id).getARGB(), argb) << juce::String::toHexString (id);
}

TEST (KestLookAndFeel, UsesThePaletteColourScheme)
{
    kest::KestLookAndFeel look;
    using UI = juce::LookAndFeel_V4::ColourScheme::UIColour;
    const std::pair<UI, juce::uint32> entries[] = {
        { UI::windowBackground, 0xff172036 }, { UI::widgetBackground, 0xff222d48 },
        { UI::menuBackground, 0xff0e1424 },   { UI::outline, 0xff323e5c },
        { UI::defaultText, 0xfff4f1ea },      { UI::defaultFill, 0xff323e5c },
        { UI::highlightedText, 0xff0e1424 },  { UI::highlightedFill, 0xffe4a43c },
        { UI::menuText, 0xfff4f1ea },
    };

    for (const auto& [entry, argb] : entries)
        EXPECT_EQ (look.getCurrentColourScheme().getUIColour (entry).getARGB(), argb) << (int) entry;

    // The scheme reaches the standard colour ids that LookAndFeel_V4 derives from it.
    EXPECT_EQ (look.findColour (juce::ResizableWindow::backgroundColourId).getARGB(), 0xff172036u);
    EXPECT_EQ (look.findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xff0e1424u);
}

TEST (TooltipLook, ChangesOnlyTheThreeTooltipColours)
{
    kest::TooltipLook look;
    juce::LookAndFeel_V4 reference;

    EXPECT_EQ (look.findColour (juce::TooltipWindow::backgroundColourId).getARGB(), 0xfff3ead3u);
    EXPECT_EQ (look.findColour (juce::TooltipWindow::textColourId).getARGB(), 0xff1d1a10u);
    EXPECT_EQ (look.findColour (juce::TooltipWindow::outlineColourId).getARGB(), 0x00000000u);

    const int untouched[] = {
        juce::ResizableWindow::backgroundColourId, juce::TextButton::buttonColourId, juce::TextButton::textColourOffId,
        juce::Label::textColourId, juce::Slider::thumbColourId, juce::Slider::trackColourId,
        juce::Slider::rotarySliderFillColourId, juce::ToggleButton::tickColourId, juce::PopupMenu::backgroundColourId,
        juce::PopupMenu::highlightedBackgroundColourId, juce::TextEditor::backgroundColourId,
        juce::ComboBox::backgroundColourId, juce::ScrollBar::thumbColourId, juce::AlertWindow::backgroundColourId,
    };

    for (const auto id : untouched)
        EXPECT_EQ (look.findColour (id), reference.findColour (id)) << juce::String::toHexString (id);
}
