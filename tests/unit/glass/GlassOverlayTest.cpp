/*
 * Checks the glass overlay and its cached drop shadow by laying out, pressing, keying and painting
 * real components into software images. The Overlay fixture builds a GlassOverlay over a painted
 * 960×340 parent and counts how often its close callback runs. The render helper paints a drawing
 * into an image at a given scale. differingPixels then compares two such images, so the overlay's
 * own painting can be checked against paintPlainly, a reference built only from framework calls.
 * The shadow tests compare CachedDropShadow with juce::DropShadow the same way.
 */
#include "kit/glass/GlassOverlay.h"
#include "kit/graphics/CachedDropShadow.h"
#include "kit/graphics/Palette.h"

#include "tests/support/JuceTestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
// Parent with a known picture: a dark blue fill with an orange band over its left third. The
// backdrop test looks for both colours and the blurred edge between them.
struct Painted : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff204060));
        g.setColour (juce::Colours::orange);
        // For the 960 px wide parent the band is 320 px wide, which is 80 px in the quarter-size
        // backdrop.
        g.fillRect (getLocalBounds().removeFromLeft (getWidth() / 3));
    }
};

// Builds a GlassOverlay over a Painted parent and keeps a raw pointer to the content it hands
// over.
struct Overlay
{
    Overlay (juce::Point<int> overlaySize, juce::Point<int> cardSize, bool withClose = true)
    {
        // This size fixes the backdrop at 240×85, a quarter of the parent.
        parent.setSize (960, 340);
        auto body = std::make_unique<juce::Component>();
        // Taken before the unique_ptr is moved into the overlay, so the tests can still find the
        // content.
        content = body.get();
        overlay = std::make_unique<kest::GlassOverlay> (parent, std::move (body), cardSize,
                                                        withClose ? std::function<void()> ([this] { ++closes; }) : nullptr);
        overlay->setSize (overlaySize.x, overlaySize.y);
    }

    Painted parent;
    juce::Component* content = nullptr;
    std::unique_ptr<kest::GlassOverlay> overlay;
    // Number of times the overlay invoked its close callback.
    int closes = 0;
};

// Calls mouseDown directly with a hand-built event from the main mouse source, so no window or
// desktop dispatch is needed. The event and its target are both c.
void press (juce::Component& c, juce::Point<int> at)
{
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    // Position in c's coordinates, pressure 1, click count 1, not a long press.
    const juce::MouseEvent event (source, at.toFloat(), {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                                  juce::Time::getCurrentTime(), at.toFloat(), juce::Time::getCurrentTime(), 1, false);
    c.mouseDown (event);
}

// Paints draw into a new ARGB software image that is size × scale pixels, rounded. For example,
// 1639×580 at 0.5857143 becomes 960×340.
juce::Image render (juce::Point<int> size, float scale, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) size.x * scale), juce::roundToInt ((float) size.y * scale),
                       true, juce::SoftwareImageType());
    juce::Graphics g (image);
    // An opaque background, so translucent layers differ visibly from bare transparency.
    g.fillAll (juce::Colour (0xff30405a));
    // The transform is added after the fill, so draw works in logical coordinates while the pixels
    // are scaled.
    g.addTransform (juce::AffineTransform::scale (scale));
    draw (g);
    return image;
}

// Counts rows that differ anywhere, not single pixels, so zero means the images are identical.
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
        count += std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0 ? 1 : 0;

    return count;
}
} // namespace

TEST (GlassOverlay, CentresTheCardAndPlacesContentAndCloseButton)
{
    struct Case
    {
        juce::Point<int> overlay, card;
        juce::Rectangle<int> expected;
    };

    // Each expected origin is (overlay − card) / 2 in integer division. For example, (1639−1560)/2
    // = 39, (487−470)/2 = 8, and (300−401)/2 = −50.
    const Case cases[] = {
        { { 1639, 580 }, { 1560, 560 }, { 39, 10, 1560, 560 } },
        { { 1376, 487 }, { 1100, 470 }, { 138, 8, 1100, 470 } },
        { { 1229, 435 }, { 960, 420 }, { 134, 7, 960, 420 } },
        // Larger than the overlay: negative origin, the content still fills the card.
        { { 300, 200 }, { 401, 301 }, { -50, -50, 401, 301 } },
    };

    for (const auto& c : cases)
    {
        Overlay o (c.overlay, c.card);
        EXPECT_EQ (o.overlay->getCardBounds(), c.expected);
        // The content is laid out exactly over the card.
        EXPECT_EQ (o.content->getBounds(), c.expected);
        // The close button is 28×28, set 14 px in from the card's right edge (42 − 28) and 14 px
        // down from its top.
        EXPECT_EQ (o.overlay->getCloseButton().getBounds(),
                   juce::Rectangle<int> (c.expected.getRight() - 42, c.expected.getY() + 14, 28, 28));
    }
}

TEST (GlassOverlay, ShowsContentUnderTheCloseButtonAndWantsFocus)
{
    Overlay o ({ 1000, 600 }, { 400, 200 });
    auto& overlay = *o.overlay;

    EXPECT_EQ (overlay.getContent(), o.content);
    // Content is the first child and the close button the second, so the button is painted above
    // the content.
    EXPECT_EQ (overlay.getIndexOfChildComponent (o.content), 0);
    EXPECT_EQ (overlay.getIndexOfChildComponent (&overlay.getCloseButton()), 1);
    EXPECT_TRUE (o.content->isVisible());
    EXPECT_TRUE (overlay.getCloseButton().isVisible());
    EXPECT_EQ (overlay.getCloseButton().getName(), "close");
    EXPECT_EQ (overlay.getCloseButton().getTooltip(), "Close");
    EXPECT_TRUE (overlay.getWantsKeyboardFocus());
    // The constructor takes the parent only as a picture source and does not add the overlay to
    // it.
    EXPECT_EQ (overlay.getParentComponent(), nullptr); // the owner adds it
}

TEST (GlassOverlay, BackdropIsTheBlurredQuarterSizeParent)
{
    Overlay o ({ 1000, 600 }, { 400, 200 });
    const auto& backdrop = o.overlay->getBackdrop();
    // 960×340 / 4 = 240×85.
    ASSERT_EQ (backdrop.getWidth(), 240);
    ASSERT_EQ (backdrop.getHeight(), 85);

    // The parent's orange third shows through, softened at its edge.
    EXPECT_EQ (backdrop.getPixelAt (20, 40).getARGB(), juce::Colour (juce::Colours::orange).getARGB());
    // x = 200 lies well past the band's edge at 80, so it keeps the parent's base colour.
    EXPECT_EQ (backdrop.getPixelAt (200, 40).getARGB(), 0xff204060u);
    // x = 80 is the band's edge, where the blur mixes orange and blue.
    const auto edge = backdrop.getPixelAt (80, 40);
    EXPECT_NE (edge.getARGB(), juce::Colour (juce::Colours::orange).getARGB());
    EXPECT_NE (edge.getARGB(), 0xff204060u);
}

TEST (GlassOverlay, EmptyParentLeavesNoBackdropAndStillPaintsTheCard)
{
    // A zero-sized component gives nothing to capture.
    juce::Component empty;
    // Takes null content and a null callback.
    kest::GlassOverlay overlay (empty, nullptr, { 200, 100 }, nullptr);
    overlay.setSize (400, 300);
    EXPECT_FALSE (overlay.getBackdrop().isValid());

    const auto image = render ({ 400, 300 }, 1.0f, [&] (juce::Graphics& g) { overlay.paint (g); });
    const auto centre = image.getPixelAt (200, 150);
    const auto outside = image.getPixelAt (5, 5);
    // The card area must still be painted over the background even without a backdrop.
    EXPECT_NE (centre, outside);
    EXPECT_GT (centre.getRed(), centre.getBlue()); // the warm card over the cool background
}

TEST (GlassOverlay, EscapeAloneClosesWhenSomeoneListens)
{
    using KP = juce::KeyPress;
    using MK = juce::ModifierKeys;

    // Each case gives the key, whether a close callback exists, and whether keyPressed should
    // consume the key and close. Only a plain Escape with a callback is expected to consume it.
    const std::tuple<KP, bool, bool> cases[] = {
        { KP (KP::escapeKey), true, true },
        { KP (KP::escapeKey, MK::shiftModifier, 0), true, false },
        { KP (KP::escapeKey, MK::ctrlModifier, 0), true, false },
        { KP (KP::escapeKey, MK::altModifier, 0), true, false },
        { KP (KP::returnKey), true, false },
        { KP ('w', MK::ctrlModifier, 0), true, false },
        { KP (KP::escapeKey), false, false },
    };

    for (const auto& [key, listening, consumed] : cases)
    {
        // listening decides whether the fixture passes a close callback at all.
        Overlay o ({ 1000, 600 }, { 400, 200 }, listening);
        EXPECT_EQ (o.overlay->keyPressed (key), consumed) << key.getTextDescription() << " listening " << listening;
        // A consumed key closes exactly once; an ignored key never closes.
        EXPECT_EQ (o.closes, consumed ? 1 : 0) << key.getTextDescription();
    }
}

TEST (GlassOverlay, PressOutsideTheCardCloses)
{
    // Card (300, 200, 400, 200): its right and bottom edges lie outside it.
    const std::pair<juce::Point<int>, bool> cases[] = {
        { { 299, 300 }, true }, { { 300, 300 }, false }, { { 699, 300 }, false }, { { 700, 300 }, true },
        { { 500, 199 }, true }, { { 500, 200 }, false }, { { 500, 399 }, false }, { { 500, 400 }, true },
        { { 0, 0 }, true },     { { 999, 599 }, true },
    };

    for (const auto& [at, closes] : cases)
    {
        // With a 1000×600 overlay and a 400×200 card, the card sits at ((1000−400)/2, (600−200)/2)
        // = (300, 200). Its right and bottom edges are at 700 and 400, and the cases treat those
        // as outside.
        Overlay o ({ 1000, 600 }, { 400, 200 });
        press (*o.overlay, at);
        EXPECT_EQ (o.closes, closes ? 1 : 0) << at.toString();
    }

    Overlay deaf ({ 1000, 600 }, { 400, 200 }, false);
    // Without a callback, a press outside the card only has to return without effect.
    press (*deaf.overlay, { 0, 0 }); // nothing to call: nothing happens
}

TEST (GlassShadow, CachedShadowHasTheFrameworkPixels)
{
    // Scales: 100 %, 200 %, and the overlay's own scales for the browser and the
    // quick start at 100 % and 200 %.
    const float scales[] = { 1.0f, 2.0f, 0.5857143f, 2.0f * 0.5857143f, 0.6978723f, 2.0f * 0.6978723f, 0.75f };
    // Cards of the browser and quick-start sizes, plus a tiny one near the image corner where the
    // blur is clipped.
    const juce::Rectangle<int> cards[] = { { 40, 10, 1560, 560 }, { 138, 9, 1100, 470 }, { 3, 5, 40, 20 } };

    for (const auto& card : cards)
    {
        juce::Path path;
        path.addRoundedRectangle (card.toFloat(), 16.0f);
        // The same colour, radius and offset paintPlainly uses, so both tests cover the overlay's
        // real shadow.
        const juce::DropShadow shadow (juce::Colours::black.withAlpha ((juce::uint8) 0x73), 30, { 0, 8 });
        kest::CachedDropShadow cached (shadow);
        // A 40 px margin right and below leaves room for the blur and the 8 px downward offset.
        const juce::Point<int> size { card.getRight() + 40, card.getBottom() + 40 };

        for (const auto scale : scales)
        {
            const auto framework = render (size, scale, [&] (juce::Graphics& g) { shadow.drawForPath (g, path); });
            const auto ours = render (size, scale, [&] (juce::Graphics& g) { cached.drawForPath (g, path); });
            // Any differing row at any scale fails, and the message reports the card and scale.
            EXPECT_EQ (differingPixels (framework, ours), 0) << card.toString() << " at " << scale;
        }
    }
}

// The overlay's painting written with nothing but the framework's own calls:
// the shadow blurred anew and every layer drawn over the whole overlay.
void paintPlainly (juce::Graphics& g, const kest::GlassOverlay& overlay)
{
    namespace p = kest::palette;
    // Paints every layer in order: a dim veil, the shadow, the backdrop clipped to the card, a
    // warm tint, a top-down sheen and a hairline outline.
    const auto card = overlay.getCardBounds();
    juce::Path path;
    path.addRoundedRectangle (card.toFloat(), 16.0f);

    // A dim veil over the whole overlay, under everything else.
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
    juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x73), 30, { 0, 8 }).drawForPath (g, path);
    // Set before the backdrop fill, so the upscaled blur is resampled at high quality.
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    if (const auto& backdrop = overlay.getBackdrop(); backdrop.isValid())
    {
        // Stretches the small backdrop over the whole overlay. For a 1000×600 overlay over a
        // 240×85 backdrop, the scale is 1000/240 across and 600/85 down.
        g.setFillType (juce::FillType (backdrop, juce::AffineTransform::scale ((float) overlay.getWidth() / (float) backdrop.getWidth(),
                                                                               (float) overlay.getHeight() / (float) backdrop.getHeight())));
        g.fillPath (path);
    }

    // The tint goes over the backdrop within the card path.
    g.setColour (p::ember900.withAlpha ((juce::uint8) 0xdb));
    g.fillPath (path);
    // Fades the sheen from a faint alpha at the card's top to zero at its bottom.
    g.setGradientFill (juce::ColourGradient (p::sheen.withAlpha ((juce::uint8) 0x0f), 0.0f, (float) card.getY(),
                                             p::sheen.withAlpha ((juce::uint8) 0), 0.0f, (float) card.getBottom(), false));
    g.fillPath (path);
    g.setColour (p::sheen.withAlpha ((juce::uint8) 0x24));
    // Inset by half a pixel on each side, so the 1 px stroke falls on whole pixels just inside the
    // card.
    g.drawRoundedRectangle ({ (float) card.getX() + 0.5f, (float) card.getY() + 0.5f,
                              (float) card.getWidth() - 1.0f, (float) card.getHeight() - 1.0f },
                            16.0f, 1.0f);
}

TEST (GlassOverlay, PaintsThePixelsOfThePlainDrawing)
{
    // A half-transparent parent, to check that the backdrop path also matches when the captured
    // picture has alpha.
    struct TransparentParent : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::orange.withAlpha (0.5f)); }
    };

    struct Case
    {
        juce::Point<int> overlay, card;
        float scale; // UI scale x overlay scale
        bool opaqueParent;
    };

    // Each scale is a UI scale times the overlay's own scale. At 0.5857143, for example, the 1639
    // px overlay paints about 960 px wide. One case has a card larger than its overlay.
    const Case cases[] = {
        { { 1639, 580 }, { 1560, 560 }, 0.5857143f, true },
        { { 1639, 580 }, { 1560, 560 }, 2.0f * 0.5857143f, true },
        { { 1639, 580 }, { 1560, 560 }, 0.75f * 0.5857143f, true },
        { { 1376, 487 }, { 1100, 470 }, 2.0f * 0.6978723f, true },
        { { 1229, 435 }, { 960, 420 }, 1.5f * 0.7809524f, true },
        { { 400, 300 }, { 200, 100 }, 1.0f, true },
        { { 400, 300 }, { 200, 100 }, 2.0f, true },
        { { 300, 200 }, { 420, 330 }, 1.0f, true },
        { { 400, 300 }, { 200, 100 }, 1.0f, false },
    };

    for (const auto& c : cases)
    {
        Painted opaque;
        TransparentParent seeThrough;
        // The cast gives both branches the common type juce::Component&.
        juce::Component& parent = c.opaqueParent ? (juce::Component&) opaque : seeThrough;
        parent.setSize (960, 340);
        kest::GlassOverlay overlay (parent, nullptr, c.card, nullptr);
        overlay.setSize (c.overlay.x, c.overlay.y);

        const auto ours = render (c.overlay, c.scale, [&] (juce::Graphics& g) { overlay.paint (g); });
        const auto plain = render (c.overlay, c.scale, [&] (juce::Graphics& g) { paintPlainly (g, overlay); });
        // The overlay's paint must give the same rows, pixel for pixel, as the plain framework
        // drawing.
        EXPECT_EQ (differingPixels (ours, plain), 0) << c.card.toString() << " at " << c.scale << " opaque " << c.opaqueParent;
    }
}

TEST (GlassShadow, KeepsItsMaskWhileTheShapeStaysAndRemakesItWhenItChanges)
{
    const juce::DropShadow shadow (juce::Colours::black, 30, { 0, 8 });
    kest::CachedDropShadow cached (shadow);

    juce::Path card, moved, larger;
    card.addRoundedRectangle (10.0f, 10.0f, 300.0f, 100.0f, 16.0f);
    moved.addRoundedRectangle (57.0f, 31.0f, 300.0f, 100.0f, 16.0f);
    larger.addRoundedRectangle (10.0f, 10.0f, 320.0f, 100.0f, 16.0f);

    // The address of the mask's pixel data shows whether maskFor built a new image.
    const auto* first = cached.maskFor (card).getPixelData();
    // A shape moved by whole pixels must reuse the same mask.
    EXPECT_EQ (cached.maskFor (moved).getPixelData(), first);

    // Moved by whole pixels, it still draws what the framework draws there.
    const auto framework = render ({ 420, 200 }, 1.0f, [&] (juce::Graphics& g) { shadow.drawForPath (g, moved); });
    const auto ours = render ({ 420, 200 }, 1.0f, [&] (juce::Graphics& g) { cached.drawForPath (g, moved); });
    // Reusing the mask after a whole-pixel move must still put the shadow where the framework puts
    // it.
    EXPECT_EQ (differingPixels (framework, ours), 0);

    // A 320 px wide shape gives a 382 px wide mask, 62 px wider, and a new mask is built for the
    // changed size.
    EXPECT_EQ (cached.maskFor (larger).getWidth(), 320 + 62);
}

TEST (GlassShadow, ARepaintedStripMatchesTheFullPaint)
{
    juce::Path card;
    card.addRoundedRectangle (40.0f, 10.0f, 1560.0f, 560.0f, 16.0f);
    kest::CachedDropShadow cached (juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x73), 30, { 0, 8 }));
    // A horizontal strip through the middle of the card and its side shadows, as a partial repaint
    // would clip it.
    const juce::Rectangle<int> strip (0, 300, 1640, 40);

    const auto full = render ({ 1640, 600 }, 1.0f, [&] (juce::Graphics& g) { cached.drawForPath (g, card); });
    const auto part = render ({ 1640, 600 }, 1.0f, [&] (juce::Graphics& g)
                              {
                                  // With the clip reduced, only the strip is drawn, and its pixels
                                  // must match the same rows of the full paint.
                                  g.reduceClipRegion (strip);
                                  cached.drawForPath (g, card);
                              });

    EXPECT_EQ (differingPixels (full.getClippedImage (strip), part.getClippedImage (strip)), 0);
}
