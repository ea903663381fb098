#include "core/VamorProcessor.h"
#include "kit/online/Log.h"
#include "resources/PanelImageSets.h"

#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

// Images that fail to decode (no memory for a large one): the set is decoded
// without them, on the decoding threads and the calling one alike, the panel
// draws what it has, and the log names them.
namespace
{
// Fails for the background and the "amount" strip, as large images would.
juce::Image failingForLargeImages (const PanelImageKey& key, juce::Image& keyFrame)
{
    if (key.fileName.startsWith ("bg_") || key.fileName.startsWith ("amount_2x"))
        throw std::bad_alloc();
    return decodePanelImage (key, keyFrame);
}

juce::Image alwaysFailing (const PanelImageKey&, juce::Image&)
{
    throw std::runtime_error ("out of pixels");
}

juce::String logText()
{
    return kest::logFile().loadFileAsString();
}

class PanelImageSetFailures : public ::testing::Test
{
protected:
    // As a fresh process: the last instance's going empties the caches.
    void SetUp() override
    {
        ASSERT_EQ (VamorProcessor::getLiveProcessorCount(), 0);
        VamorProcessor().releaseResources();
        logBefore = logText();
    }

    void TearDown() override { VamorProcessor().releaseResources(); }

    juce::String logged() const { return logText().substring (logBefore.length()); }

    // Eight keys: every decoding thread gets some.
    const std::vector<PanelImageKey> largeSet {
        { "bg_2x.jpg" }, { "amount_shadow_2x.png" }, { "amount_2x.png", 40 }, { "power_2x.png", 1 },
        { "release_shadow_2x.png" }, { "release_2x.png", 7 }, { "mix_shadow_2x.png" }, { "mix_2x.png", 3 },
    };
    juce::String logBefore;
};
} // namespace

TEST_F (PanelImageSetFailures, ASetDecodedNowIsReadyWithoutTheImagesThatFailed)
{
    decodePanelImageSet (largeSet, true, failingForLargeImages);

    EXPECT_TRUE (isPanelImageSetReady (true));
    for (const auto& key : largeSet)
        EXPECT_EQ (cachedPanelImage (key).isValid(), ! key.fileName.startsWith ("bg_") && ! key.fileName.startsWith ("amount_2x"))
            << key.fileName;
    // Kept as missing, as a file the set lacks: no paint tries it again.
    EXPECT_EQ (filmStripCache().count ("bg_2x.jpg"), 1u);

    const auto text = logged();
    EXPECT_TRUE (text.contains ("bg_2x.jpg (std::bad_alloc)")) << text;
    EXPECT_TRUE (text.contains ("amount_2x.png (std::bad_alloc)")) << text;
    EXPECT_FALSE (text.contains ("power_2x.png")) << text;
}

TEST_F (PanelImageSetFailures, NoImageAtAllStillEndsInAReadySet)
{
    decodePanelImageSet (largeSet, false, alwaysFailing);

    EXPECT_TRUE (isPanelImageSetReady (false));
    for (const auto& key : largeSet)
        EXPECT_FALSE (cachedPanelImage (key).isValid()) << key.fileName;
    EXPECT_TRUE (logged().contains ("mix_2x.png (out of pixels)")) << logged();
}

TEST_F (PanelImageSetFailures, ASetDecodedInTheBackgroundArrivesWithoutTheImagesThatFailed)
{
    decodePanelImageSetInBackground (largeSet, true, failingForLargeImages);
    ASSERT_TRUE (vamor::test::pumpMessages (vamor::test::conditionDeadlineMs, [] { return takeDecodedPanelImageSets(); }));

    EXPECT_TRUE (isPanelImageSetReady (true));
    EXPECT_FALSE (cachedPanelImage (largeSet[0]).isValid());
    EXPECT_TRUE (cachedPanelImage (largeSet[1]).isValid());
    EXPECT_TRUE (logged().contains ("bg_2x.jpg (std::bad_alloc)")) << logged();
}
