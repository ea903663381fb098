#pragma once

#include "core/dsp/VectorMaths.h"

#include <cstdint>

namespace vamor::dsp
{
enum Mode : int32_t { slam = 0, expand = 1, gate = 2 };

// How many dB of gain reduction a detector level asks for, by mode: SLAM a 2 dB
// soft knee into an infinite ratio, EXPAND 1:2 below the threshold, GATE shut
// below the threshold with 4 dB of hysteresis, both limited to the range.
// The curves take a float or a vector of levels; the engine's gain pass calls
// the same functions as reduction().
class GainComputer
{
public:
    void setParameters (int32_t mode, float amount, float rangeDb) noexcept;

    int32_t getMode() const noexcept { return mode; }
    float getRangeDb() const noexcept { return range; }
    // SLAM: 0 dBFS at amount 0 down to -60 at 10; EXPAND and GATE: -60 up to 0.
    float thresholdDb() const noexcept;

    // The reduction in the current mode; GATE updates the channel's gate.
    float reduction (float levelDb, int channel) noexcept;

    template <typename T> static T slamCurve (T level, T threshold) noexcept;
    template <typename T> static T expandCurve (T level, T threshold, T rangeDb) noexcept;
    static float gateCurve (float level, float threshold, float rangeDb, bool& open) noexcept;

    void openGates() noexcept { gateOpen[0] = gateOpen[1] = true; }
    bool& gateFlag (int channel) noexcept { return gateOpen[channel]; }

private:
    int32_t mode = slam;
    float amount = 3.0f;
    float range = 60.0f;
    bool gateOpen[2] { true, true };
};

template <typename T>
VAMOR_INLINE T GainComputer::slamCurve (T level, T threshold) noexcept
{
    const T x = level - threshold;
    return x <= -1.0f ? T {} : (x < 1.0f ? (x + 1.0f) * (x + 1.0f) * 0.25f : x);
}

template <typename T>
VAMOR_INLINE T GainComputer::expandCurve (T level, T threshold, T rangeDb) noexcept
{
    const T below = threshold - level;
    return below > 0.0f ? vmin (below, rangeDb) : T {};
}

inline float GainComputer::gateCurve (float level, float threshold, float rangeDb, bool& open) noexcept
{
    // Always the full range for ranges of 10 dB and more.
    const float closedValue = vmin (19.0f * vmax (4.0f, threshold - level), rangeDb);
    if (open)
    {
        if (level < threshold - 4.0f)
        {
            open = false;
            return closedValue;
        }
        return 0.0f;
    }
    if (level > threshold)
    {
        open = true;
        return 0.0f;
    }
    return closedValue;
}
} // namespace vamor::dsp
