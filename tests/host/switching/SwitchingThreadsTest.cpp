// A faded change through the real processor with a real audio thread: blocks
// arrive at real-time pace while the message thread runs the Platform's timer.

#include "AudioThreadProbe.h"
#include "RealTimePlayer.h"
#include "SwitchAnalysis.h"
#include "tests/support/PlatformTestSupport.h"

#include "core/ParameterIds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <iostream>
#include <thread>

using switching::blockSize;
using switching::sampleRate;

namespace
{
// One scheduled change while the audio thread plays; false for a try that a
// held-up thread made take the quick way.
bool fadedChangeTry()
{
    platformtest::PreparedProcessor p (sampleRate, blockSize);
    auto& platform = p.platform();

    // A learned controller keeps the MIDI capture and the timer's apply step busy.
    platform.midiLearn().restoreFromState (juce::ValueTree::fromXml ("<MIDI><CC cc=\"1\" param=\"release\"/></MIDI>"));

    const int numBlocks = (int) (1.2 * sampleRate / blockSize);
    switching::Recording rec (numBlocks);
    std::vector<float> outputDb ((size_t) numBlocks, 0.0f); // the "output" parameter as each block started
    std::vector<int> requestedAt ((size_t) numBlocks, 0);   // the fader's switch number as each block started
    auto* outputValue = p.processor.parameters.getRawParameterValue (corvane::ids::output);

    const int allocationsBefore = probe::allocations();
    const int locksBefore = probe::locks();
    std::thread audio ([&] {
        switching::playInRealTime (p.processor, rec, [&] (int b)
        {
            outputDb[(size_t) b] = outputValue->load();
            requestedAt[(size_t) b] = platform.fader().requested();
        });
    });

    // Let the engine settle, then ask for the change from the message thread.
    const auto settled = platformtest::pumpMessages (vamor::test::conditionDeadlineMs, [&] { return rec.blocksDone.load() >= numBlocks / 3; });

    bool ran = false;
    bool silentWhenRun = false;
    const int blockAtSchedule = rec.blocksDone.load();
    platform.schedule ([&] {
        ran = true;
        silentWhenRun = platform.fader().acknowledged() == platform.fader().requested();
        auto& output = p.param (corvane::ids::output);
        output.beginChangeGesture();
        output.setValueNotifyingHost (output.convertTo0to1 (-12.0f));
        output.endChangeGesture();
    }, true);
    const auto ranInSchedule = ran;

    platformtest::pumpMessages (vamor::test::conditionDeadlineMs, [&] { return rec.finished.load(); });
    audio.join();

    // Controller messages captured on the audio thread reach the message thread's apply step.
    auto& release = p.param (corvane::ids::release);
    const auto& range = release.getNormalisableRange();
    const auto learned = range.convertTo0to1 (range.snapToLegalValue (range.convertFrom0to1 (64.0f / 127.0f)));
    EXPECT_TRUE (platformtest::pumpMessages (vamor::test::conditionDeadlineMs, [&] { return ran && release.getValue() == learned; }))
        << "controller messages captured on the audio thread were applied on the message thread";
    EXPECT_TRUE (settled);
    if (! ran || ! settled)
        return true;

    // The first block that started with the new value, and the first that saw the request.
    const auto firstBlock = [numBlocks] (auto&& predicate)
    {
        for (int b = 0; b < numBlocks; ++b)
            if (predicate ((size_t) b))
                return b;
        return -1;
    };
    const auto changeBlock = firstBlock ([&] (size_t b) { return outputDb[b] < -6.0f; });
    const auto requestBlock = firstBlock ([&] (size_t b) { return requestedAt[b] > 0; });
    const auto shape = switching::analyse (rec.output, (size_t) (blockAtSchedule - 20) * blockSize);
    const auto changeAt = (std::ptrdiff_t) changeBlock * blockSize;

    // Silent before the change landed and for the 40 ms hold after it (the hold
    // may start one block early when the switch is marked during that block's set-up).
    const auto faded = ! ranInSchedule && silentWhenRun && changeBlock > blockAtSchedule && shape.silenceStart >= 0
                       && shape.silenceStart < changeAt
                       && switching::allZero (rec.output, shape.silenceStart, changeAt + 1920 - blockSize)
                       && shape.silenceLength >= 1920;
    // Open again at the end: a message thread held up past the fader's time-out
    // may leave the recording silent to its end.
    const float tail = switching::analyse (rec.output, rec.output.size() - 4800).maxStepBefore;
    if (! (faded && tail > 0.0f) && (changeBlock < 0 || switching::heldUp (rec, blockAtSchedule - 1, shape)))
    {
        std::cout << "held up, again: " << switching::describe (rec, blockAtSchedule - 1, shape) << "\n";
        return false;
    }

    EXPECT_FALSE (ranInSchedule) << "waits for the fader while audio runs";
    EXPECT_TRUE (silentWhenRun) << "the change ran after the fader acknowledged silence";
    EXPECT_GT (changeBlock, blockAtSchedule);
    EXPECT_GE (shape.silenceStart, 0);
    EXPECT_LT (shape.silenceStart, changeAt);
    EXPECT_TRUE (switching::allZero (rec.output, shape.silenceStart, changeAt + 1920 - blockSize));
    EXPECT_GE (shape.silenceLength, 1920);

    // Fade out within 5 ms of the request reaching the audio thread: the
    // silence starts at most a block plus 240 samples after the first block
    // that saw it (that block read the number before the block began, so the
    // fade may even have started a block earlier).
    EXPECT_GE (requestBlock, blockAtSchedule);
    EXPECT_LE (shape.silenceStart, (std::ptrdiff_t) (requestBlock + 1) * blockSize + 240);

    // Open again at the end, and never a step larger than the tone itself makes.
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
    return true;
}
} // namespace

TEST (SwitchingThreads, ScheduledChangeIsFadedOutAppliedInSilenceAndFadedIn)
{
    EXPECT_TRUE (platformtest::untilATryCounts (fadedChangeTry, 120000)) << "every try was held up";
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
