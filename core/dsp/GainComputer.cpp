/*
 * Holds the mode, amount and range set once per block, and turns a detector level into dB of
 * reduction by calling the header's static curve for the current mode.
 */
#include "core/dsp/GainComputer.h"

namespace vamor::dsp
{
void GainComputer::setParameters (int32_t newMode, float newAmount, float rangeDb) noexcept
{
    mode = newMode;
    amount = newAmount;
    range = rangeDb;
}

float GainComputer::thresholdDb() const noexcept
{
    // Example: amount 3 gives -18 dB in SLAM, and 6 * 3 - 60 = -42 dB in EXPAND or GATE.
    if (mode == slam)
        return -6.0f * amount;
    return 6.0f * amount - 60.0f;
}

float GainComputer::reduction (float levelDb, int channel) noexcept
{
    const float threshold = thresholdDb();
    switch (mode)
    {
        case slam:   return slamCurve (levelDb, threshold);
        case expand: return expandCurve (levelDb, threshold, range);
        case gate:   return gateCurve (levelDb, threshold, range, gateOpen[channel]);
        default:     return 0.0f;
    }
}
} // namespace vamor::dsp
