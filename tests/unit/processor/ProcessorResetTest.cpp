/*
 * Tests that the processor's reset() wipes its processing history and meters while parameters
 * stay, so that its output then matches a new instance sample for sample. A table of settings
 * drives a used instance with loud hits and may change some settings before reset(). The used
 * instance is then compared with a new instance given the same parameter values and prepared at
 * the same rate and block size. Two further tests reset in the middle of a faded switch and check
 * the meters.
 */
#include "core/VamorProcessor.h"
#include "tests/unit/engine/EngineTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

// A host's reset() clears the processing history and keeps the parameters:
// afterwards the plug-in must sound exactly like a fresh instance activated
// with the same settings.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

using Settings = std::vector<std::pair<const char*, float>>; // parameter ID, plain value

// Sets each listed parameter from its plain value through the host path. A missing ID fails the
// test at once.
void apply (VamorProcessor& p, const Settings& settings)
{
    for (const auto& [id, plain] : settings)
    {
        auto* param = p.parameters.getParameter (id);
        ASSERT_NE (param, nullptr) << id;
        param->setValueNotifyingHost (param->convertTo0to1 (plain));
    }
}

// Copies normalised values by index, which needs both instances to list their parameters in the
// same order.
void copyParameters (VamorProcessor& from, VamorProcessor& to)
{
    const auto& source = from.getParameters();
    const auto& dest = to.getParameters();
    ASSERT_EQ (source.size(), dest.size());
    for (int i = 0; i < source.size(); ++i)
        dest[i]->setValueNotifyingHost (source[i]->getValue());
}

// Drum-like hits over a tone, two different channels; `gain` makes it loud.
juce::AudioBuffer<float> hitsOverTone (int length, float gain, uint32_t seed)
{
    const auto signal = enginetest::drumsAndTone ((size_t) length, seed, gain);
    juce::AudioBuffer<float> b (2, length);
    b.copyFrom (0, 0, signal.l.data(), length);
    b.copyFrom (1, 0, signal.r.data(), length);
    return b;
}

// Feeds the buffer in place in blocks of at most blockSize, with the last one shorter. For
// example, 24000 samples run as 46 blocks of 512 and one of 448.
void run (VamorProcessor& p, juce::AudioBuffer<float>& audio)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, audio.getNumSamples() - start);
        // A view onto the same channel memory, so the processed output is written back into audio.
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, start, n);
        p.processBlock (view, midi);
    }
}

// The largest absolute sample difference over both channels. The tests expect exactly zero.
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return largest;
}

// What follows a reset: the same input through the reset instance and through
// a fresh one with the reset instance's parameter values.
void expectSameAsFreshInstance (VamorProcessor& wasReset)
{
    VamorProcessor fresh;
    copyParameters (wasReset, fresh);
    // Prepared the same way as the used instance, so the two differ only in history.
    fresh.setRateAndBufferSizeDetails (sampleRate, blockSize);
    fresh.prepareToPlay (sampleRate, blockSize);

    // Both instances get the same 24000 samples, half a second at 48 kHz, at a modest gain.
    auto afterReset = hitsOverTone (24000, 0.5f, 7u);
    auto freshOut = afterReset;
    run (wasReset, afterReset);
    run (fresh, freshOut);

    // Exact equality: any state reset() leaves behind, such as a smoother still moving, shows as a
    // difference above zero.
    EXPECT_EQ (largestDifference (afterReset, freshOut), 0.0f);
}

// One table row: settings applied before preparing and playing, and optional settings changed just
// before reset().
struct ResetCase
{
    const char* name;
    Settings whilePlaying;
    Settings beforeReset = {}; // changed after the loud audio, before reset()
};

// Names the case in gtest output instead of printing its bytes.
void PrintTo (const ResetCase& c, std::ostream* os) { *os << c.name; }

class WithJuce : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
};

class ProcessorReset : public WithJuce, public ::testing::WithParamInterface<ResetCase>
{
};

using ResetClears = WithJuce;

TEST_P (ProcessorReset, OutputEqualsAFreshActivationSampleForSample)
{
    const auto& c = GetParam();
    VamorProcessor used;
    apply (used, c.whilePlaying);
    used.setRateAndBufferSizeDetails (sampleRate, blockSize);
    used.prepareToPlay (sampleRate, blockSize);
    // One second of hits at gain 3, so the detector, smoothers and meters end far from their fresh
    // state.
    auto loud = hitsOverTone (48000, 3.0f, 99u);
    run (used, loud);

    apply (used, c.beforeReset);
    used.reset();
    expectSameAsFreshInstance (used);
}

INSTANTIATE_TEST_SUITE_P (
    Table, ProcessorReset,
    ::testing::Values (
        ResetCase { "SlamDefaults", {} },
        ResetCase { "SlamSlowDetectorHfAndHighPass",
                    { { "amount", 8.0f }, { "attack", 1.0f }, { "hfdet", 1.0f }, { "schpf", 3.0f }, { "link", 2.0f } } },
        ResetCase { "ExpandMid", { { "mode", 1.0f }, { "amount", 6.0f }, { "stmode", 1.0f }, { "range", 1.0f } } },
        ResetCase { "Gate", { { "mode", 2.0f }, { "amount", 5.0f } } },
        // The smoothed gains start at the new values, not on their way there.
        ResetCase { "SettingsChangedBeforeReset", { { "output", 0.0f }, { "mix", 100.0f } },
                    { { "output", -6.0f }, { "mix", 60.0f }, { "amount", 9.0f }, { "mode", 0.0f } } },
        ResetCase { "ModeChangedBeforeReset", { { "mode", 2.0f }, { "amount", 7.0f } }, { { "mode", 0.0f } } },
        // The bypass crossfade stands where a fresh activation starts it.
        ResetCase { "BypassSwitchedOnBeforeReset", { { "amount", 8.0f } }, { { "bypass", 1.0f } } },
        ResetCase { "BypassSwitchedOffBeforeReset", { { "amount", 8.0f }, { "bypass", 1.0f } }, { { "bypass", 0.0f } } },
        ResetCase { "DeltaAndColour", { { "delta", 1.0f }, { "amount", 7.0f }, { "colour", 1.0f } } }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST_F (ResetClears, TheSwitchFadersHoldAndOpensTheOutput)
{
    VamorProcessor used;
    used.setRateAndBufferSizeDetails (sampleRate, blockSize);
    used.prepareToPlay (sampleRate, blockSize);
    auto loud = hitsOverTone (blockSize, 3.0f, 5u);
    run (used, loud);

    // A faded change (as a preset load makes one): out, applied, then the hold.
    auto& platform = *used.platform;
    // Schedules the change through the platform's switch. It stays pending until the timer
    // callback runs.
    platform.schedule ([&] { apply (used, { { "amount", 6.0f } }); }, true);
    ASSERT_TRUE (platform.isSwitchPending());
    run (used, loud);
    // The timer callback is driven by hand, so the switch completes here and not on a
    // message-thread timer.
    platform.timerCallback();
    ASSERT_FALSE (platform.isSwitchPending());
    run (used, loud);
    // After the switch the fader holds the output at zero gain. reset() must open it as a fresh
    // activation would.
    ASSERT_EQ (used.platform->fader().getGain(), 0.0f) << "holding silence";

    used.reset();
    expectSameAsFreshInstance (used);
}

TEST_F (ResetClears, MetersReadAsAfterActivation)
{
    VamorProcessor used;
    apply (used, { { "amount", 9.0f } });
    used.setRateAndBufferSizeDetails (sampleRate, blockSize);
    used.prepareToPlay (sampleRate, blockSize);
    auto loud = hitsOverTone (blockSize, 3.0f, 5u);
    run (used, loud);
    // Confirms the meters moved before reset(), so the checks after it cannot pass trivially.
    ASSERT_GT (used.meters.gainReductionDb.load(), 1.0f);

    used.reset();
    EXPECT_EQ (used.meters.gainReductionDb.load(), 0.0f);
    // -100 dB is the peak meters' floor, the value they read after activation.
    EXPECT_EQ (used.meters.channelPeakDb[0].load(), -100.0f);
    EXPECT_EQ (used.meters.channelPeakDb[1].load(), -100.0f);
}
} // namespace
