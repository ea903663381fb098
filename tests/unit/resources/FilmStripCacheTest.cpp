/*
 * Tests the shared cache behind filmStripImage. Entries are keyed by the full file name built from
 * part name, scale and extension, and a failed load is stored as a null image. A hit returns the
 * stored image, and the cache empties when the last VamorProcessor is destroyed. The fixture
 * clears the cache before and after each test so every key list starts empty.
 */
#include "core/VamorProcessor.h"
#include "resources/PanelImages.h"

#include <gtest/gtest.h>

namespace
{
class FilmStripCache : public ::testing::Test
{
protected:
    void SetUp() override { filmStripCache().clear(); }
    void TearDown() override { filmStripCache().clear(); }

    // Takes a snapshot of the cache's keys in the order the cache iterates them; the expected
    // lists below rely on that order.
    static std::vector<juce::String> keys()
    {
        std::vector<juce::String> out;
        for (const auto& entry : filmStripCache())
            out.push_back (entry.first);
        return out;
    }
};
} // namespace

TEST_F (FilmStripCache, MatchesWholeFileNames)
{
    const auto gr1 = filmStripImage ("gr1", false, "png");
    EXPECT_EQ (gr1.getBounds(), juce::Rectangle<int> (22, 44));
    // The key is the name plus "_1x." plus the extension, as the expected key shows.
    EXPECT_EQ (keys(), std::vector<juce::String> { "gr1_1x.png" });

    // gr1 is not gr10 or gr15: their pixels differ (different lit colours).
    const auto gr15 = filmStripImage ("gr15", false, "png");
    EXPECT_NE (gr1.getPixelAt (11, 33), gr15.getPixelAt (11, 33));
}

TEST_F (FilmStripCache, RemembersAMissAsANullImage)
{
    EXPECT_FALSE (filmStripImage ("bg", false, "png").isValid());
    ASSERT_EQ (filmStripCache().count ("bg_1x.png"), 1u);
    EXPECT_FALSE (filmStripCache().at ("bg_1x.png").isValid());

    // A cached entry is returned as it is, even a null one that would now decode.
    filmStripCache()["mix_1x.png"] = juce::Image();
    // The preset null entry wins over the real file, so a miss is not retried while it stays
    // cached.
    EXPECT_FALSE (filmStripImage ("mix", false, "png").isValid());

    EXPECT_FALSE (filmStripImage ("nosuchpart", true, "png").isValid());
    EXPECT_EQ (filmStripCache().count ("nosuchpart_2x.png"), 1u);
}

TEST_F (FilmStripCache, KeepsOneAndTwoTimesApart)
{
    const auto lo = filmStripImage ("power", false, "png");
    const auto hi = filmStripImage ("power", true, "png");
    EXPECT_EQ (keys(), (std::vector<juce::String> { "power_1x.png", "power_2x.png" }));
    EXPECT_EQ (hi.getWidth(), 2 * lo.getWidth());

    // A hit hands out the same shared image, not a fresh decode.
    EXPECT_EQ (filmStripImage ("power", false, "png"), lo);
    EXPECT_EQ (filmStripImage ("power", true, "png"), hi);
    EXPECT_EQ (filmStripCache().size(), 2u);
}

TEST_F (FilmStripCache, EmptiesWhenTheLastProcessorGoesAndRefillsAfter)
{
    // No processor may be alive at the start, or destroying these two would not be the last
    // instance going.
    ASSERT_EQ (VamorProcessor::getLiveProcessorCount(), 0);

    auto first = std::make_unique<VamorProcessor>();
    auto second = std::make_unique<VamorProcessor>();
    const auto before = filmStripImage ("amount", false, "png");
    filmStripImage ("bg", true, "jpg");
    ASSERT_EQ (filmStripCache().size(), 2u);

    second.reset();
    EXPECT_EQ (filmStripCache().size(), 2u) << "another instance is still alive";

    first.reset();
    EXPECT_TRUE (filmStripCache().empty());

    VamorProcessor next;
    const auto after = filmStripImage ("amount", false, "png");
    EXPECT_EQ (filmStripCache().size(), 1u);
    // Equal bounds but unequal images show a fresh decode after the cache was emptied.
    EXPECT_NE (after, before) << "decoded again, not the old image";
    EXPECT_EQ (after.getBounds(), before.getBounds());
}
