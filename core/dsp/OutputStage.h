#pragma once

#include "core/dsp/EngineSettings.h"

namespace vamor::dsp
{
// The end of the engine, per channel: the soft clipper above about -2 dBFS
// (which also raises the clip flag above 0 dBFS), the delta output, and the
// 20 ms bypass crossfade toward the exact dry input. Sidechain listen passes
// the detector signal without clipping.
class OutputStage
{
public:
    static constexpr float softClipKnee = 0.794f;

    OutputStage();

    void setSampleRate (double sampleRate) noexcept;
    // The crossfade jumps to the end the settings ask for; the clip flag clears.
    void reset (const EngineSettings& settings) noexcept;

    // One chunk of 1 or 2 channels; every channel starts from the same crossfade
    // position and the position moves on by numSamples steps. `ramp` is working
    // space of numSamples floats; the inputs are padded to whole vectors.
    void process (float* const* out, const float* const* processed, const float* const* dry,
                  int numChannels, int numSamples, const EngineSettings& settings, float* ramp) noexcept;

    float getCrossfadePosition() const noexcept { return position; }
    bool getClipFlag() const noexcept { return clipFlag; }
    void clearClipFlag() noexcept { clipFlag = false; }

private:
    void processChannel (float* out, const float* processed, const float* dry, int numSamples,
                         const EngineSettings& settings, float* ramp) noexcept;

    float position = 0.0f; // 0 = processed, 1 = dry
    float step = 0.0f;
    bool clipFlag = false;
};
} // namespace vamor::dsp
