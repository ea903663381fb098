/*
 * Builds and paints the about card from an AboutInfo. refresh turns the provider's update state
 * and the checking flag into the rows, resized places the visible keys in a line below them, and
 * paint draws the logo column, the rows and the footer. Every position in the right column comes
 * from layoutFor, computed again from the current size and row count on each resize and paint. A
 * check runs through the product's checkNow, and its reply comes back through a safe pointer that
 * clears the checking flag and refreshes.
 */
#include "kit/about/AboutCard.h"
#include "kit/files/OpenExternally.h"
#include "kit/glass/GlassDrawing.h"
#include "kit/graphics/Fonts.h"
#include "kit/graphics/Palette.h"
#include "kit/online/MakerWebAddress.h"

#include <cmath>

namespace kest
{
namespace
{
namespace p = palette;

// The left edge of the right column, 40 px to the right of the logo column's edge at columnWidth.
constexpr int textX = 380;
constexpr int rowPitch = 36;
constexpr int columnWidth = 340;

// The maker's address from just after "://"; without that text, fromFirstOccurrenceOf gives an
// empty string.
juce::String webHost()
{
    return juce::String (makerWebAddress).fromFirstOccurrenceOf ("://", false, false);
}

// The font resized measures key labels with to size each key.
juce::Font keyFont()
{
    return makeFont (2, 14.0f, 0.08f);
}

// Example: version "1.2" with build 34 gives "1.2 (build 34)", then the UTF-8 text, then "64-bit";
// a build of 0 or below is left out.
juce::String versionText (const AboutInfo& info)
{
    auto text = info.version;
    if (info.build > 0)
        text << " (build " << info.build << ")";
    return text + juce::String::fromUTF8 (" \xc2\xb7 ") + "64-bit";
}

// Checking wins over any stored state. The last reply text shows only when the state is none of 1,
// 2 or 3, so a provider that reports a result hides it. Only an available update is highlighted.
AboutCard::Row updatesRow (bool checking, const AboutUpdate& update, const juce::String& statusMessage)
{
    if (checking)
        return { "Updates", "Checking...", false };

    switch (update.state)
    {
        case 2: return { "Updates", "Version " + update.latest + " available", true };
        case 1: return { "Updates", "Up to date", false };
        case 3: return { "Updates", "Could not check", false };
        default: return { "Updates", statusMessage.isNotEmpty() ? statusMessage : "Not checked", false };
    }
}

// Scales the drawable into area with its proportions kept, centred.
void drawCentred (juce::Graphics& g, juce::Drawable& drawable, juce::Rectangle<float> area, float opacity)
{
    drawable.drawWithin (g, area, juce::RectanglePlacement::centred, opacity);
}
} // namespace

AboutCard::Key::Key (const juce::String& keyText)
    : juce::Button (keyText)
{
    // The keyboard stays with the overlay around the card: Escape closes it
    // whichever key was clicked last, and a check key that disables itself
    // drops no focus.
    setWantsKeyboardFocus (false);
}

AboutCard::Key::~Key() = default;

void AboutCard::Key::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // The one-pixel inset on each side keeps the glass inside the button; sizes under 2 px clamp
    // to 0 rather than going negative.
    const juce::Rectangle<float> bounds (1.0f, 1.0f, (float) juce::jmax (getWidth() - 2, 0), (float) juce::jmax (getHeight() - 2, 0));
    // Only the check key gets an accent, set by the card's constructor.
    if (accent != nullptr)
        drawAccentGlassButton (g, bounds, getButtonText(), highlighted, down, isEnabled(), *accent, 14.0f);
    else
        drawGlassButton (g, bounds, getButtonText(), highlighted, down, isEnabled(), false, false, 14.0f);
}

AboutCard::Layout AboutCard::layoutFor (int width, int height, int rowCount)
{
    Layout layout;
    // For the 960 x 420 card with 2 rows, textWidth = 960 - 380 - 36 = 544 and labelWidth = 0.34 *
    // 544 = 184.96.
    layout.textWidth = juce::jmax (0, juce::jmax (0, width - textX) - 36);
    layout.labelWidth = 0.34f * (float) layout.textWidth;
    // Integer division truncating toward zero, as C++ does.
    layout.rowsTop = juce::jmax (52, (height - rowPitch * rowCount - 218) / 2 + 52);
    // With height 420 and 2 rows, rowsTop = (420 - 72 - 218) / 2 + 52 = 117, keysY = 117 + 72 + 28
    // = 217 and footerTop = 336. A short card clamps rowsTop at 52.
    layout.keysY = layout.rowsTop + rowPitch * rowCount + 28;
    // Set from the bottom edge alone, whatever rowCount is.
    layout.footerTop = height - 84;
    return layout;
}

juce::String AboutCard::creditLine()
{
    return "Designed and built by Kest DSP";
}

juce::String AboutCard::otherTrademarksLine()
{
    return "All other trademarks are the property of their owners.";
}

AboutCard::AboutCard (AboutInfo infoToShow)
    : info (std::move (infoToShow)),
      checkKey ("CHECK FOR UPDATES"),
      manualKey ("MANUAL"),
      webKey (webHost().toUpperCase())
{
    // The keys are members built after info, so this pointer into info stays valid for the card's
    // whole life.
    checkKey.accent = &info.accent;
    checkKey.setTooltip ("Look for a newer version now");
    manualKey.setTooltip ("Open the user manual");
    webKey.setTooltip ("Open " + webHost().toLowerCase() + " in your browser");

    // The callbacks capture this; the keys are members, so they cannot outlive the card.
    checkKey.onClick = [this] { checkForUpdates(); };
    manualKey.onClick = [this] { openManual(); };
    webKey.onClick = [this] { openWebsite(); };

    for (auto* key : { &checkKey, &manualKey, &webKey })
        addAndMakeVisible (*key);
    // Fills the rows and lays out the keys before the card is first shown.
    refresh();
}

AboutCard::~AboutCard() = default;

void AboutCard::refresh()
{
    update = info.updateProvider ? info.updateProvider() : AboutUpdate {};

    // Rebuilt each time with exactly two rows, so layoutFor always gets a rowCount of 2 from this
    // card.
    rows.clear();
    rows.push_back ({ "Version", versionText (info), false });
    rows.push_back (updatesRow (checking, update, statusMessage));

    // Disabled while a check is out, so a second click cannot start another.
    checkKey.setEnabled (! checking);
    // Called here because keysY depends on the row count.
    resized();
    repaint();
}

void AboutCard::checkForUpdates()
{
    // Returns when there is no checkNow, and while a check is out, so only one reply is ever
    // awaited.
    if (! info.checkNow || checking)
        return;

    checking = true;
    statusMessage.clear();
    // Shows "Checking..." and disables the key before checkNow is called.
    refresh();

    // The safe pointer turns null if the card is deleted before the reply comes; the reply is then
    // dropped.
    info.checkNow ([card = juce::Component::SafePointer<AboutCard> (this)] (const juce::String& reply)
    {
        if (card == nullptr)
            return;

        card->checking = false;
        card->statusMessage = reply;
        card->refresh();
    });
}

void AboutCard::openManual()
{
    // A callback wins over the address; with neither set, nothing opens.
    if (info.openManual)
        info.openManual();
    else if (info.manualUrl.isNotEmpty())
        openExternally (info.manualUrl);
}

void AboutCard::openWebsite()
{
    openExternally (info.webUrl);
}

void AboutCard::resized()
{
    const auto layout = layoutFor (getWidth(), getHeight(), (int) rows.size());
    int x = textX;
    // Hidden keys are skipped, and the keys after them close up to the left.
    for (auto* key : { &checkKey, &manualKey, &webKey })
    {
        if (! key->isVisible())
            continue;

        // Each key is its text width rounded up, plus 40, and keys sit 10 apart. A label 150.3 px
        // wide gives a 191 px key, so the next key starts at 380 + 191 + 10 = 581.
        const auto width = (int) std::ceil (keyFont().getStringWidthFloat (key->getButtonText())) + 40;
        key->setBounds (x, layout.keysY, width, 36);
        x += width + 10;
    }
}

void AboutCard::paint (juce::Graphics& g)
{
    // Nothing is cached: the layout is worked out from the current size on every paint.
    const auto layout = layoutFor (getWidth(), getHeight(), (int) rows.size());
    paintLogoColumn (g);
    paintRows (g, layout);
    paintFooter (g, layout);
}

void AboutCard::paintLogoColumn (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const juce::Rectangle<float> column (0.0f, 0.0f, (float) columnWidth, h);

    {
        // The saved state limits the rounded clip (radius 16, matching the card's corners) to the
        // column's fills; the logos and text after this block are drawn unclipped.
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path card;
        card.addRoundedRectangle (0.0f, 0.0f, w, h, 16.0f);
        g.reduceClipRegion (card);

        g.setGradientFill ({ p::ember800.withAlpha ((juce::uint8) 0xeb), 0.0f, 0.0f,
                             p::ember950.withAlpha ((juce::uint8) 0x8c), (float) columnWidth, h, false });
        g.fillRect (column);
        // A second gradient, laid over the first fill, fades a sheen from the top to transparent
        // at half height.
        g.setGradientFill ({ p::sheen.withAlpha ((juce::uint8) 0x0f), 0.0f, 0.0f,
                             p::sheen.withAlpha ((juce::uint8) 0), 0.0f, h / 2.0f, false });
        g.fillRect (column);
        g.setColour (p::sheen.withAlpha ((juce::uint8) 0x1a));
        // A one-pixel line on the column's right edge.
        g.fillRect (juce::Rectangle<float> ((float) columnWidth - 1.0f, 0.0f, 1.0f, h));
    }

    // For a 420 px card, y0 is 210. The monogram box then spans 95 to 223 and the name 249 to 289;
    // without a monogram, the name spans 172 to 212. The subtitle sits 56 px below the name's top.
    const auto y0 = (float) juce::jmax (getHeight(), 0) / 2.0f;
    auto y = y0 - 38.0f;
    if (info.monogram != nullptr)
    {
        drawCentred (g, *info.monogram, { 36.0f, y0 - 115.0f, 268.0f, 128.0f }, 1.0f);
        y = y0 + 39.0f;
    }

    const juce::Rectangle<float> nameArea (36.0f, y, 268.0f, 40.0f);
    if (info.wordmark != nullptr)
    {
        drawCentred (g, *info.wordmark, nameArea, 1.0f);
    }
    else
    {
        g.setColour (p::ember50);
        g.setFont (makeFont (3, 40.0f, 0.06f));
        g.drawText (info.productName, nameArea, juce::Justification::centred, false);
    }

    g.setColour (p::ember300);
    g.setFont (makeFont (1, 15.0f, 0.16f));
    g.drawText (info.subtitle, juce::Rectangle<float> (12.0f, y + 56.0f, 316.0f, 20.0f), juce::Justification::centred, false);
}

void AboutCard::paintRows (juce::Graphics& g, const Layout& layout)
{
    const auto labelFont = makeFont (1, 15.0f, 0.04f);
    const auto valueFont = makeFont (1, 16.0f, 0.03f);
    const auto t = (float) layout.textWidth;
    const auto l = layout.labelWidth;

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        // Row i sits at rowsTop + 36i; with rowsTop 117, the second row spans 153 to 189.
        const auto y = layout.rowsTop + rowPitch * (int) i;

        g.setColour (p::ember400);
        g.setFont (labelFont);
        // The label takes the first L px, clamped at 0.
        g.drawText (row.label, juce::Rectangle<float> ((float) textX, (float) y, juce::jmax (l, 0.0f), (float) rowPitch),
                    juce::Justification::centredLeft, false);

        g.setColour (row.highlight ? p::paleGold : p::ember50);
        g.setFont (valueFont);
        // The value fills the remaining T - L on one line. It is squeezed to 90% width at most,
        // then shortened.
        g.drawFittedText (row.value,
                          { juce::roundToInt ((float) textX + l), y, juce::roundToInt (juce::jmax (0.0f, t - l)), rowPitch },
                          juce::Justification::centredLeft, 1, 0.9f);

        g.setColour (p::sheen.withAlpha ((juce::uint8) 0x17));
        // A hairline on each row's last pixel row, as wide as T.
        g.fillRect (textX, y + rowPitch - 1, layout.textWidth, 1);
    }
}

void AboutCard::paintFooter (juce::Graphics& g, const Layout& layout)
{
    const auto f = layout.footerTop;
    const auto t = (float) layout.textWidth;

    g.setColour (p::sheen.withAlpha ((juce::uint8) 0x1a));
    // A divider 12 px above the first credit line.
    g.fillRect (textX, f - 12, layout.textWidth, 1);

    auto logoWidth = 0.0f;
    if (info.makerLogo != nullptr)
    {
        const auto bounds = info.makerLogo->getDrawableBounds();
        // Scaled to 22 px high with its proportions kept and right-aligned to T: bounds of 100 x
        // 20 give 110 px. A zero height gives a zero-width box.
        logoWidth = bounds.getHeight() > 0.0f ? 22.0f * bounds.getWidth() / bounds.getHeight() : 0.0f;
        drawCentred (g, *info.makerLogo, { (float) textX + t - logoWidth, (float) f + 16.0f, logoWidth, 22.0f }, 0.85f);
    }

    const juce::String lines[] = { creditLine(), info.trademarkLine, otherTrademarksLine() };
    g.setFont (makeFont (1, 13.0f, 0.03f));
    for (int i = 0; i < 3; ++i)
    {
        g.setColour (i == 0 ? p::ember300 : p::ember400);
        // Lines sit 18 px apart and stop 20 px short of the logo; the last argument ends text that
        // does not fit with an ellipsis.
        g.drawText (lines[i], juce::Rectangle<float> ((float) textX, (float) (f + 18 * i), juce::jmax (0.0f, t - logoWidth - 20.0f), 18.0f),
                    juce::Justification::centredLeft, true);
    }
}
} // namespace kest
