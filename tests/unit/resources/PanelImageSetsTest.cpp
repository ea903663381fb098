#include "core/VamorProcessor.h"
#include "resources/PanelImageSets.h"

#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
class PanelImageCaches : public ::testing::Test
{
protected:
    // Every test starts from what a fresh process has: the last instance's going empties it all.
    void SetUp() override
    {
        ASSERT_EQ (VamorProcessor::getLiveProcessorCount(), 0);
        VamorProcessor().releaseResources();
        ASSERT_TRUE (filmStripCache().empty());
    }

    void TearDown() override { VamorProcessor().releaseResources(); }

    // Runs the message loop until a background set has been brought in, for at most ten seconds.
    static bool takeWithin10s()
    {
        return vamor::test::pumpMessages (vamor::test::conditionDeadlineMs, [] { return takeDecodedPanelImageSets(); });
    }

    const std::vector<PanelImageKey> smallSet { { "bg_1x.jpg" }, { "amount_shadow_1x.png" }, { "amount_1x.png", 40 }, { "power_1x.png", 1 } };
    const std::vector<PanelImageKey> largeSet { { "bg_2x.jpg" }, { "amount_shadow_2x.png" }, { "amount_2x.png", 40 }, { "power_2x.png", 1 } };
};
} // namespace

TEST_F (PanelImageCaches, KeepTheKeyFrameAndTheLastFewFramesOfAStripNotTheStrip)
{
    const PanelImageKey first { "amount_2x.png", 0 };
    const auto frame0 = panelImage (first);
    EXPECT_EQ (frame0.getBounds(), juce::Rectangle<int> (256, 256));
    EXPECT_EQ (panelImage (first), frame0) << "a hit hands out the same image";
    EXPECT_TRUE (filmStripCache().empty()) << "no whole strip is decoded for a frame";

    for (int frame = 1; frame <= 20; ++frame)
        ASSERT_TRUE (panelImage ({ "amount_2x.png", frame }).isValid());

    // The eight last shown stay; older ones go.
    for (int frame = 13; frame <= 20; ++frame)
        EXPECT_TRUE (cachedPanelImage ({ "amount_2x.png", frame }).isValid()) << frame;
    EXPECT_FALSE (cachedPanelImage ({ "amount_2x.png", 12 }).isValid());
    EXPECT_FALSE (cachedPanelImage (first).isValid());

    // Showing a frame again makes it the most recent.
    panelImage ({ "amount_2x.png", 13 });
    panelImage ({ "amount_2x.png", 21 });
    EXPECT_TRUE (cachedPanelImage ({ "amount_2x.png", 13 }).isValid());
    EXPECT_FALSE (cachedPanelImage ({ "amount_2x.png", 14 }).isValid());

    // A frame decoded again equals the first decoding.
    const auto again = panelImage (first);
    EXPECT_NE (again, frame0);
    EXPECT_EQ (again.getPixelAt (128, 30), frame0.getPixelAt (128, 30));
}

TEST_F (PanelImageCaches, AMissingFileIsANullImageAndStaysOne)
{
    EXPECT_FALSE (panelImage ({ "bg_1x.png" }).isValid());
    EXPECT_EQ (filmStripCache().count ("bg_1x.png"), 1u);
    EXPECT_FALSE (panelImage ({ "nosuchpart_2x.png", 3 }).isValid());
    EXPECT_FALSE (panelImage ({ "amount_2x.png", 128 }).isValid()) << "past the last frame";
}

TEST_F (PanelImageCaches, ASetDecodedNowIsReadyAndCached)
{
    EXPECT_FALSE (isPanelImageSetReady (true));
    decodePanelImageSet (largeSet, true);

    EXPECT_TRUE (isPanelImageSetReady (true));
    EXPECT_FALSE (isPanelImageSetReady (false));
    for (const auto& key : largeSet)
        EXPECT_TRUE (cachedPanelImage (key).isValid()) << key.fileName;
}

TEST_F (PanelImageCaches, ASetDecodedInTheBackgroundArrivesWhenTaken)
{
    decodePanelImageSetInBackground (smallSet, false);

    // Only the message thread brings the images in; until then the set is not ready.
    EXPECT_FALSE (isPanelImageSetReady (false));
    EXPECT_FALSE (cachedPanelImage (smallSet[0]).isValid());

    ASSERT_TRUE (takeWithin10s());
    EXPECT_TRUE (isPanelImageSetReady (false));
    for (const auto& key : smallSet)
        EXPECT_TRUE (cachedPanelImage (key).isValid()) << key.fileName;

    // A ready set is not decoded again.
    decodePanelImageSetInBackground (smallSet, false);
    EXPECT_FALSE (takeDecodedPanelImageSets());
}

TEST_F (PanelImageCaches, TheLastInstanceTakesTheSetsAndTheirUnfinishedDecodingAlong)
{
    auto first = std::make_unique<VamorProcessor>();
    auto second = std::make_unique<VamorProcessor>();
    decodePanelImageSet (largeSet, true);
    panelImage ({ "release_1x.png", 7 });

    second.reset();
    EXPECT_TRUE (isPanelImageSetReady (true)) << "another instance is still alive";
    EXPECT_TRUE (cachedPanelImage ({ "release_1x.png", 7 }).isValid());

    decodePanelImageSetInBackground (smallSet, false);
    first.reset();

    EXPECT_FALSE (isPanelImageSetReady (true));
    EXPECT_FALSE (cachedPanelImage ({ "release_1x.png", 7 }).isValid());
    EXPECT_TRUE (filmStripCache().empty());

    // What was still being decoded is dropped, not brought in for nobody.
    EXPECT_FALSE (takeDecodedPanelImageSets());
    EXPECT_FALSE (isPanelImageSetReady (false));
}
