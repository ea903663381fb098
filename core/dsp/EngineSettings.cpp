/*
 * Derives the engine's run-time parameters from one block's settings: mode, amount and mix are
 * clamped to their ranges, a zero sidechain filter becomes 10 Hz, and delta forces full wet and 0
 * dB output and turns off auto gain and listen.
 */
#include "core/dsp/EngineSettings.h"

#include <algorithm>

EngineParams makeEngineParams (const EngineSettings& s)
{
    EngineParams p;
    p.mode = std::clamp (s.mode, 0, 2);
    p.amount = std::clamp (s.amount, 0.0f, 10.0f);
    p.rangeDb = s.rangeDb;
    p.release = s.release;
    p.slowDetector = s.slowDetector;
    p.hfDetect = s.hfDetect;
    p.hpfHz = s.sidechainHpfHz > 0.0f ? s.sidechainHpfHz : 10.0f; // the detector is always high-passed
    p.externalSidechain = s.externalSidechain;
    p.smartRelease = s.smartRelease;
    p.link = s.link;
    p.mix = s.delta ? 1.0f : std::clamp (s.mix, 0.0f, 1.0f);
    p.outputDb = s.delta ? 0.0f : s.outputDb;
    p.autoGain = s.autoGain && ! s.delta;
    p.colour = s.colour;
    p.listen = s.sidechainListen && ! s.delta;
    return p;
}
