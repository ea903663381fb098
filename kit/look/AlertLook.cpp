#include "kit/look/AlertLook.h"
#include "kit/glass/GlassDrawing.h"
#include "kit/graphics/Fonts.h"
#include "kit/graphics/Palette.h"
#include "kit/menus/MenuDrawing.h"

namespace kest
{
namespace
{
constexpr float titleHeight = 17.0f;
constexpr float keyTextHeight = 12.0f;
constexpr int textTop = 30; // where the framework's layout of title and message starts
constexpr float textMargin = 18.0f; // inside the 40 pixels the framework adds to the text width

// The message laid out again across the whole panel: the framework balances line
// lengths and so breaks lines that would fit. A list of lines is set flush left
// as one block centred in the panel; a single line is centred.
juce::TextLayout messageLayout (const juce::String& message, juce::Colour colour, float width)
{
    juce::AttributedString text;
    text.append (message, alertMessageFont(), colour);
    text.setJustification (juce::Justification::topLeft);

    juce::TextLayout layout;
    layout.createLayout (text, width);

    float blockWidth = 0.0f;
    for (int i = 0; i < layout.getNumLines(); ++i)
        blockWidth = juce::jmax (blockWidth, layout.getLine (i).getLineBoundsX().getLength());

    const auto left = (width - blockWidth) * 0.5f;
    for (int i = 0; i < layout.getNumLines(); ++i)
    {
        auto& line = layout.getLine (i);
        const auto shift = layout.getNumLines() > 1 ? left : (width - line.getLineBoundsX().getLength()) * 0.5f;
        line.lineOrigin.x += shift - line.getLineBoundsX().getStart();
    }
    return layout;
}
} // namespace

juce::Font alertTitleFont() { return makeFont (2, titleHeight, 0.12f); }
juce::Font alertMessageFont() { return makeFont (4, 15.0f, 0.0f); }
int alertKeyHeight() { return 30; }

void drawAlertPanel (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&, juce::TextLayout& textLayout)
{
    const auto bounds = alert.getLocalBounds().toFloat();

    // A message box is always an opaque window.
    drawMenuWindow (g, bounds, true);

    const auto text = bounds.withTrimmedTop ((float) textTop).withTrimmedBottom ((float) alertKeyHeight() + 20.0f);

    // Kit dialogs carry their message (makeAlertWindow); others keep the framework's layout.
    const auto message = alert.getProperties()[alertMessageProperty];
    if (message.isVoid())
    {
        textLayout.draw (g, text);
        return;
    }

    drawMenuText (g, alert.getName(), text.withHeight (titleHeight * 1.3f), juce::Justification::centred,
                  palette::paleGold, titleHeight);

    // Below the title and one blank line, as in the framework's layout that sized the window.
    const auto messageTop = (float) textTop + alertTitleFont().getHeight() + alertMessageFont().getHeight();
    const auto area = bounds.withTrimmedTop (messageTop).reduced (textMargin, 0.0f);
    messageLayout (message.toString(), alert.findColour (juce::AlertWindow::textColourId), area.getWidth()).draw (g, area);
}

bool isAlertKey (const juce::Button& button)
{
    return dynamic_cast<const juce::TextButton*> (&button) != nullptr
        && dynamic_cast<const juce::AlertWindow*> (button.getParentComponent()) != nullptr;
}

void drawAlertKey (juce::Graphics& g, juce::Button& button, bool highlighted, bool down)
{
    // The affirmative answer is result 1 (the button's command); a lone key is the answer.
    const auto* alert = dynamic_cast<const juce::AlertWindow*> (button.getParentComponent());
    const bool primary = button.getCommandID() == 1 || (alert != nullptr && alert->getNumButtons() == 1);
    drawGlassButton (g, button.getLocalBounds().toFloat().reduced (0.5f), button.getButtonText(), highlighted, down,
                     button.isEnabled(), primary, false, keyTextHeight);
}
} // namespace kest
