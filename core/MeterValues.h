#pragma once

#include <atomic>

// Written by the audio thread once per block, read by the editor's meters.
// Each value has one writer, so relaxed atomics are enough.
struct MeterValues
{
    std::atomic<float> gainReductionDb { 0.0f };
    std::atomic<float> channelPeakDb[2] { { -100.0f }, { -100.0f } };
    std::atomic<double> clipUntilMs { 0.0 };
};
