/*
 * Drives the callback from its own thread with a continuous 441 Hz sine, one block at a time.
 * Blocks are paced against a steady clock until the destructor sets stop and joins the thread.
 */
#include "tests/support/RealTimeLoop.h"

#include <chrono>
#include <cmath>

namespace vamor::test
{
RealTimeLoop::RealTimeLoop (ProcessBlock processBlock)
{
    thread = std::thread ([this, processBlock = std::move (processBlock)]
    {
        juce::AudioBuffer<float> input (2, blockFrames);
        const auto blockTime = std::chrono::duration<double> (blockFrames / sampleRate);
        auto due = std::chrono::steady_clock::now();
        double phase = 0.0;

        for (int block = 0; ! stop.load(); ++block)
        {
            for (int i = 0; i < blockFrames; ++i, phase += 441.0 / sampleRate)
                for (int ch = 0; ch < 2; ++ch)
                    input.setSample (ch, i, 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * phase));

            if (processBlock (input, block) < 1.0e-3f)
                lastQuietBlock = block;

            ++done;
            // Due times step on from the first one rather than from when a block finished, so
            // lateness does not pile up. Each step is 256 / 48000 s, about 5.33 ms.
            due += std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockTime);
            std::this_thread::sleep_until (due);
        }
    });
}

RealTimeLoop::~RealTimeLoop()
{
    stop = true;
    thread.join();
}
} // namespace vamor::test
