// A faded change through the real processor with a real audio thread: blocks
// arrive at real-time pace while the message thread runs the Platform's timer.

#include "AudioThreadProbe.h"
#include "SwitchAnalysis.h"
#include "tests/unit/platform/TestSupport.h"

#include "core/ParameterIds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

struct Recording
{
    std::vector<float> output;     // channel 0 of every block
    std::vector<float> outputDb;   // the "output" parameter as each block started
    std::atomic<int> blocksDone { 0 };
    std::atomic<bool> finished { false };
};

// Plays a 441 Hz tone through the processor in real time on its own thread,
// with a MIDI controller message every tenth block.
void playInRealTime (VamorProcessor& processor, int numBlocks, Recording& rec)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer controllerMidi, noMidi;
    controllerMidi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 0);
    auto* outputDb = processor.parameters.getRawParameterValue (corvane::ids::output);

    const auto period = std::chrono::duration<double> (blockSize / sampleRate);
    const auto start = std::chrono::steady_clock::now();
    const double w = 2.0 * juce::MathConstants<double>::pi * 441.0 / sampleRate;

    for (int b = 0; b < numBlocks; ++b)
    {
        std::this_thread::sleep_until (start + std::chrono::duration_cast<std::chrono::steady_clock::duration> (period * b));

        for (int i = 0; i < blockSize; ++i)
        {
            const auto v = (float) (0.25 * std::sin (w * (b * blockSize + i)));
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, v);
        }
        rec.outputDb[(size_t) b] = outputDb->load();

        {
            const probe::Watch watch;
            processor.processBlock (buffer, b % 10 == 0 ? controllerMidi : noMidi);
        }

        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize,
                   rec.output.begin() + (std::ptrdiff_t) b * blockSize);
        rec.blocksDone.store (b + 1);
    }
    rec.finished.store (true);
}
} // namespace

TEST (SwitchingThreads, ScheduledChangeIsFadedOutAppliedInSilenceAndFadedIn)
{
    platformtest::PreparedProcessor p (sampleRate, blockSize);
    auto& platform = p.platform();

    // A learned controller keeps the MIDI capture and the timer's apply step busy.
    platform.midiLearn.restoreFromState (juce::ValueTree::fromXml ("<MIDI><CC cc=\"1\" param=\"release\"/></MIDI>"));

    const int numBlocks = (int) (1.2 * sampleRate / blockSize);
    Recording rec;
    rec.output.assign ((size_t) (numBlocks * blockSize), 0.0f);
    rec.outputDb.assign ((size_t) numBlocks, 0.0f);

    const int allocationsBefore = probe::allocations();
    const int locksBefore = probe::locks();
    std::thread audio ([&] { playInRealTime (p.processor, numBlocks, rec); });

    // Let the engine settle, then ask for the change from the message thread.
    platformtest::pumpMessages (2000, [&] { return rec.blocksDone.load() >= numBlocks / 3; });
    ASSERT_TRUE (platform.isAudioRunning());

    bool ran = false;
    bool silentWhenRun = false;
    const int blockAtSchedule = rec.blocksDone.load();
    platform.schedule ([&] {
        ran = true;
        silentWhenRun = platform.fader.acknowledged() == platform.fader.requested();
        auto& output = p.param (corvane::ids::output);
        output.beginChangeGesture();
        output.setValueNotifyingHost (output.convertTo0to1 (-12.0f));
        output.endChangeGesture();
    }, true);
    EXPECT_FALSE (ran) << "waits for the fader while audio runs";

    platformtest::pumpMessages (5000, [&] { return rec.finished.load(); });
    audio.join();

    ASSERT_TRUE (ran);
    EXPECT_TRUE (silentWhenRun) << "the change ran after the fader acknowledged silence";

    // The first block that started with the new value.
    int changeBlock = -1;
    for (int b = 0; b < numBlocks && changeBlock < 0; ++b)
        if (rec.outputDb[(size_t) b] < -6.0f)
            changeBlock = b;
    ASSERT_GT (changeBlock, blockAtSchedule);

    const auto shape = switching::analyse (rec.output, (size_t) (blockAtSchedule - 20) * blockSize);
    const auto changeAt = (std::ptrdiff_t) changeBlock * blockSize;

    // Silent before the change landed and for the 40 ms hold after it (the hold
    // may start one block early when the switch is marked during that block's set-up).
    ASSERT_GE (shape.silenceStart, 0);
    EXPECT_LT (shape.silenceStart, changeAt);
    EXPECT_TRUE (switching::allZero (rec.output, shape.silenceStart, changeAt + 1920 - blockSize));
    EXPECT_GE (shape.silenceLength, 1920);

    // Fade out within 5 ms of the request reaching the audio thread: the silence
    // starts at most a block plus 240 samples after the block the request met.
    EXPECT_LE (shape.silenceStart, (std::ptrdiff_t) (blockAtSchedule + 2) * blockSize + 240 + 2 * blockSize);

    // Open again at the end, and never a step larger than the tone itself makes.
    const float tail = switching::analyse (rec.output, rec.output.size() - 4800).maxStepBefore;
    EXPECT_GT (tail, 0.0f);
    EXPECT_GT (shape.maxStepBefore, 0.0f);
    std::cout << "silence " << shape.silenceLength << " samples, max step " << shape.maxStep
              << ", tone's max step " << shape.maxStepBefore << "\n";
    EXPECT_LE (shape.maxStep, shape.maxStepBefore * 1.2f + 1e-3f)
        << "the fade adds no click: max step " << shape.maxStep << " vs tone " << shape.maxStepBefore;

    if (probe::available)
    {
        EXPECT_EQ (probe::allocations() - allocationsBefore, 0) << "allocations on the audio thread";
        EXPECT_EQ (probe::locks() - locksBefore, 0) << "mutex locks on the audio thread";
    }

    auto& release = p.param (corvane::ids::release);
    const auto& range = release.getNormalisableRange();
    EXPECT_EQ (release.getValue(), range.convertTo0to1 (range.snapToLegalValue (range.convertFrom0to1 (64.0f / 127.0f))))
        << "controller messages captured on the audio thread were applied on the message thread";
}

TEST (SwitchingThreads, ProbeSeesAllocationsAndLocks)
{
    if (! probe::available)
        GTEST_SKIP() << "the probe is off under ThreadSanitizer";

    const int allocations = probe::allocations();
    const int locks = probe::locks();
    {
        const probe::Watch watch;
        static std::vector<int>* volatile escaped = nullptr;
        escaped = new std::vector<int> (100);
        delete escaped;
        juce::CriticalSection section;
        const juce::ScopedLock sl (section);
    }
    EXPECT_GT (probe::allocations(), allocations);
    EXPECT_GT (probe::locks(), locks);
}
