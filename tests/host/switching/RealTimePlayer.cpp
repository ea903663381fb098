/*
 * Drives a processor the way an audio thread would and records what it plays. Each block waits for
 * its time slot and gets a fresh sine, its start time, the caller's hook and processBlock, and
 * then its channel 0 is copied out. Another thread may poll blocksDone and finished meanwhile;
 * longestPauseMs() reads the stamps afterwards.
 */
#include "RealTimePlayer.h"

#include "AudioThreadProbe.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace switching
{
Recording::Recording (int blocks)
    : numBlocks (blocks), output ((size_t) (blocks * blockSize), 0.0f), startedAt ((size_t) blocks, 0.0)
{
}

double Recording::longestPauseMs (int fromBlock) const
{
    double longest = 0.0;
    // Starts with the pair (fromBlock, fromBlock + 1). A negative fromBlock counts from block 0,
    // and fewer than two stamps give 0.
    for (auto b = (size_t) std::max (fromBlock, 0) + 1; b < startedAt.size(); ++b)
        longest = std::max (longest, startedAt[b] - startedAt[b - 1]);
    return longest;
}

void playInRealTime (juce::AudioProcessor& processor, Recording& rec, const std::function<void (int)>& beforeBlock)
{
    const int numChannels = juce::jmax (2, processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer controllerMidi, noMidi;
    controllerMidi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 0);

    const auto period = std::chrono::duration<double> (blockSize / sampleRate);
    const auto start = std::chrono::steady_clock::now();
    const double w = 2.0 * juce::MathConstants<double>::pi * 441.0 / sampleRate;

    for (int b = 0; b < rec.numBlocks; ++b)
    {
        // Sleeping until an absolute time (block b at b × 256/48000 s, about 5.33 ms apart) keeps
        // lateness from adding up, since blocks after a late one are due at once.
        std::this_thread::sleep_until (start + std::chrono::duration_cast<std::chrono::steady_clock::duration> (period * b));

        for (int i = 0; i < blockSize; ++i)
        {
            // The phase comes from the absolute sample index, so the tone runs on across blocks.
            const auto v = (float) (0.25 * std::sin (w * (b * blockSize + i)));
            for (int ch = 0; ch < numChannels; ++ch)
                buffer.setSample (ch, i, v);
        }
        rec.startedAt[(size_t) b] = juce::Time::getMillisecondCounterHiRes();
        if (beforeBlock)
            beforeBlock (b);

        {
            const probe::Watch watch;
            processor.processBlock (buffer, b % 10 == 0 ? controllerMidi : noMidi);
        }

        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize,
                   rec.output.begin() + (std::ptrdiff_t) b * blockSize);
        // This is stored after the copy, so a reader that sees n finds the first n blocks written.
        rec.blocksDone.store (b + 1);
    }
    rec.finished.store (true);
}
} // namespace switching
