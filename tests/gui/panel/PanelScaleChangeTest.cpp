#include "PanelTestSupport.h"
#include "resources/PanelImageSets.h"

#include <gtest/gtest.h>

// The panel shown at a new scale (a host or the size menu changed the
// window's size): its images for that scale are decoded on other threads,
// never inside the paint, while the set at hand stands in.
using namespace vamor::test::panel;
using vamor::test::pumpMessages;

namespace
{
// How far apart two pictures of the same size are: the mean difference per channel (0..255).
double meanDifference (const juce::Image& a, const juce::Image& b)
{
    double sum = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue());
        }
    return sum / (3.0 * a.getWidth() * a.getHeight());
}

class PanelScaleChange : public ::testing::Test
{
protected:
    void SetUp() override { gui::clearXErrors(); }
    void TearDown() override
    {
        window.reset();
        gui::expectNoXErrors();
    }

    VamorProcessor processor;
    CountingPanel panel { processor, {} };
    std::unique_ptr<gui::TestWindow> window;
};
} // namespace

TEST_F (PanelScaleChange, PaintsWithTheImagesAtHandUntilItsOwnAreDecodedElsewhereThenRepaints)
{
    // Shown at 100 %: the small images are decoded for the first paint.
    window = std::make_unique<gui::TestWindow> (panel, 1.0f);
    ASSERT_TRUE (window->isReady());
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [this] { return panel.paints > 0; }));
    ASSERT_TRUE (isPanelImageSetReady (false));
    ASSERT_FALSE (isPanelImageSetReady (true));

    // A paint at 200 %: nothing of the large set may be decoded inside it.
    const auto knobFrame = juce::roundToInt (processor.parameters.getParameter ("amount")->getValue() * 127.0f);
    const auto standIn = panel.createComponentSnapshot (panel.getLocalBounds(), true, 2.0f);
    EXPECT_TRUE (panel.isWaitingForImages());
    EXPECT_EQ (filmStripCache().count ("bg_2x.jpg"), 0u) << "the background was decoded in the paint";
    EXPECT_FALSE (cachedPanelImage ({ "amount_2x.png", knobFrame }).isValid()) << "a knob was decoded in the paint";
    gui::saveScreenshot (standIn, "panel", "panel_200_while_decoding");

    // The large set arrives from its threads and the panel repaints by itself.
    const auto paintsBefore = panel.paints;
    ASSERT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [this] { return ! panel.isWaitingForImages(); }));
    EXPECT_TRUE (isPanelImageSetReady (true));
    EXPECT_TRUE (cachedPanelImage ({ "amount_2x.png", knobFrame }).isValid());
    EXPECT_TRUE (pumpMessages (vamor::test::conditionDeadlineMs, [&] { return panel.paints > paintsBefore; }));

    const auto final = panel.createComponentSnapshot (panel.getLocalBounds(), true, 2.0f);
    EXPECT_FALSE (panel.isWaitingForImages());
    gui::saveScreenshot (final, "panel", "panel_200_decoded");

    // The stand-in is the same picture, only coarser.
    ASSERT_EQ (standIn.getBounds(), final.getBounds());
    const auto difference = meanDifference (standIn, final);
    EXPECT_GT (difference, 0.0);
    EXPECT_LT (difference, 6.0);
}
