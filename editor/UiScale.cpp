/*
 * Cleans up stored UI scales and picks the scale a window opens at.
 */
#include "editor/UiScale.h"

#include <cmath>

namespace corvane::ui
{
float clampUiScale (float scale)
{
    // The negated comparison makes NaN, which fails every comparison, fall back to 1 as well.
    if (! (scale > 0.0f))
        return 1.0f;

    return juce::jlimit (minUiScale, maxUiScale, scale);
}

float fitUiScale (float scale, juce::Rectangle<int> userArea)
{
    const auto roomWidth = (double) userArea.getWidth() - 40.0;
    const auto roomHeight = (double) userArea.getHeight() - 120.0;
    const auto fits = [&] (float s) { return s * canvasWidth <= roomWidth && s * canvasHeight <= roomHeight; };

    if (fits (scale))
        return scale;

    // Example: scale 2 on a 1920 x 1040 area leaves 1880 x 920 of room; 2 needs 1920 wide, so 1.5
    // (1440 x 510) is kept.
    auto best = minUiScale;
    for (const auto step : uiScaleSteps)
        if (step <= scale + 1.0e-4f && fits (step))
            best = step;

    // Too little room even for 100 %: the window opens at 100 % all the same.
    return juce::jmax (best, 1.0f);
}

juce::Point<int> canvasSizeAt (float scale)
{
    return { (int) std::nearbyint ((double) scale * canvasWidth), (int) std::nearbyint ((double) scale * canvasHeight) };
}
} // namespace corvane::ui
