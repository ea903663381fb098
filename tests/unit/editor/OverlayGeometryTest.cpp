/*
 * Checks that overlayScale shrinks each card to fit 936 x 328 canvas pixels, never above
 * 0.8228571. It also checks that overlaySizeAt turns that scale into a size; each expected size is
 * 960 x 340 divided by the scale and rounded.
 */
#include "editor/OverlayGeometry.h"

#include <gtest/gtest.h>

using namespace corvane::ui;

TEST (OverlayGeometry, EachCardFillsAtMostItsShareOfTheCanvas)
{
    struct Case
    {
        const char* content;
        juce::Point<int> card;
        float scale;
        juce::Point<int> size;
    };
    const Case cases[] = {
        { "browser", { 1560, 560 }, 0.5857143f, { 1639, 580 } },
        { "about card", { 960, 420 }, 0.7809524f, { 1229, 435 } },
        { "quick start", { 1100, 470 }, 0.6978723f, { 1376, 487 } },
        { "small card: never above 0.8228571", { 200, 100 }, 0.8228571f, { 1167, 413 } },
        { "wide card: the width decides", { 1872, 300 }, 0.5f, { 1920, 680 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.content);
        // The expected scale is the smallest of 936/width, 328/height and the cap. For the
        // browser, 936/1560 = 0.6 and 328/560 = 0.5857143, so height decides; for the wide card,
        // 936/1872 = 0.5 wins.
        const auto e = overlayScale (c.card);
        EXPECT_NEAR (e, c.scale, 1.0e-6f);
        EXPECT_EQ (overlaySizeAt (e), c.size);
        EXPECT_LE ((float) c.card.x * e, 936.0f + 1.0e-3f);
        EXPECT_LE ((float) c.card.y * e, 328.0f + 1.0e-3f);
    }

    // The browser's card fills the 328 canvas pixels of height.
    EXPECT_NEAR (560.0f * overlayScale ({ 1560, 560 }), 328.0f, 1.0e-3f);
}
