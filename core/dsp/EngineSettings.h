#pragma once

#include <cstdint>

// The per-block copy of the plug-in's parameters that the processor hands to the
// engine. Plain values only, so the DSP stays free of framework types.
struct EngineSettings
{
    int32_t mode = 0;            // 0 SLAM, 1 EXPAND, 2 GATE
    float amount = 3.0f;         // 0..10
    float release = 0.3f;        // seconds
    float mix = 1.0f;            // dry/wet 0..1
    float outputDb = 0.0f;
    bool slowDetector = false;   // averaging (RMS) detector instead of peak
    bool hfDetect = false;
    bool autoGain = true;
    bool externalSidechain = false;
    float sidechainHpfHz = 0.0f; // 0 = off
    float link = 1.0f;           // 1 = fully linked, 0 = independent
    int32_t stereoMode = 0;      // 0 stereo, 1 mid, 2 side
    float rangeDb = 60.0f;
    bool smartRelease = true;
    bool colour = true;
    bool bypass = false;
    bool delta = false;
    bool sidechainListen = false;
};

// What the engine's core actually runs with, derived from the settings.
struct EngineParams
{
    int32_t mode = 0;
    float amount = 3.0f;
    float rangeDb = 60.0f;
    float release = 0.3f;
    bool slowDetector = false;
    bool hfDetect = false;
    float hpfHz = 10.0f;
    bool externalSidechain = false;
    bool smartRelease = true;
    float link = 1.0f;
    float mix = 1.0f;
    float outputDb = 0.0f;
    bool autoGain = true;
    bool colour = true;
    bool listen = false;
};

EngineParams makeEngineParams (const EngineSettings& settings);
