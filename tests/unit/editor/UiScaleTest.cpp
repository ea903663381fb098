#include "editor/UiScale.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using corvane::ui::canvasSizeAt;
using corvane::ui::clampUiScale;
using corvane::ui::fitUiScale;

TEST (UiScale, StoredScalesAreMadeUsable)
{
    const std::pair<float, float> cases[] = {
        { 0.0f, 1.0f }, { -1.0f, 1.0f }, { std::nanf (""), 1.0f },
        { 0.5f, 0.75f }, { 0.75f, 0.75f }, { 1.3f, 1.3f }, { 2.0f, 2.0f }, { 3.0f, 2.0f },
        { INFINITY, 2.0f },
    };

    for (const auto& [stored, used] : cases)
        EXPECT_FLOAT_EQ (clampUiScale (stored), used) << stored;
}

TEST (UiScale, WindowSizesAtTheScalesSeenInUse)
{
    const std::pair<float, juce::Point<int>> cases[] = {
        { 0.75f, { 720, 255 } }, { 1.0f, { 960, 340 } }, { 1.25f, { 1200, 425 } },
        { 1.3f, { 1248, 442 } }, { 1.5f, { 1440, 510 } }, { 2.0f, { 1920, 680 } },
    };

    for (const auto& [scale, size] : cases)
        EXPECT_EQ (canvasSizeAt (scale), size) << scale;
}

TEST (UiScale, LargeScalesShrinkToAStepThatFitsTheDisplaysFreeArea)
{
    struct Case
    {
        float scale;
        juce::Rectangle<int> userArea;
        float expected;
    };

    const juce::Rectangle<int> laptop (0, 0, 1920, 1040); // room 1880 x 920
    const Case cases[] = {
        { 2.0f, laptop, 1.5f },     // 1920 x 680 is too wide; 1440 x 510 fits
        { 1.3f, laptop, 1.3f },     // fits as it is, though no step
        { 1.5f, laptop, 1.5f },
        { 2.0f, { 0, 0, 2560, 1440 }, 2.0f },
        { 2.0f, { 0, 0, 1960, 800 }, 2.0f },     // exactly the room it needs
        { 2.0f, { 0, 0, 1959, 800 }, 1.5f },
        { 1.5f, { 0, 0, 900, 600 }, 1.0f },      // only 75 % fits, but never below 100 %
        { 2.0f, { 0, 0, 100, 100 }, 1.0f },      // nothing fits
        { 1.4f, { 0, 0, 1300, 600 }, 1.25f },    // the largest step below the scale
        { 1.3f, { 100, 50, 1320, 550 }, 1.25f }, // the area's size counts, not its place
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (fitUiScale (c.scale, c.userArea), c.expected)
            << c.scale << " on " << c.userArea.toString();
}
} // namespace
