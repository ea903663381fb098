/*
 * Checks that a default-configured engine, prepared at 48 kHz, processes one 512-sample stereo
 * sine block without a sidechain and leaves the left channel finite.
 */
#include "core/dsp/DynamicsEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST (DynamicsEngineSmoke, ProcessesAFiniteBlock)
{
    DynamicsEngine engine;
    EngineSettings s;
    engine.prepare (48000.0, 512, s);

    std::vector<float> l (512), r (512);
    for (int i = 0; i < 512; ++i)
        l[(size_t) i] = r[(size_t) i] = 0.5f * std::sin (0.05f * (float) i);
    float* ch[2] = { l.data(), r.data() };
    engine.process (ch, 2, 512, nullptr, 0);

    for (float v : l)
        EXPECT_TRUE (std::isfinite (v));
}
