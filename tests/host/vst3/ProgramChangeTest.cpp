// Host program changes through the built VST3 module, many in a row, each checked
// before the next: with no audio running and while audio runs. The host reports the
// new program at once, before the module has loaded it, so the test looks at what
// the module set: every preset parameter must reach the preset's value.

#include "HostedPlugin.h"
#include "tests/support/PlatformTestSupport.h"

#include "core/VamorProcessor.h"
#include "core/presets/FactoryPresets.h"
#include "core/presets/PresetStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using Values = std::map<juce::String, float>;

// The normalised value of every preset parameter after the program, from a
// processor of our own that loads the same factory preset.
std::vector<Values> expectedPrograms()
{
    VamorProcessor reference;
    std::vector<Values> programs;
    for (int program = 0; program < reference.platform->numPrograms(); ++program)
    {
        reference.platform->loadFactoryPreset (program, false);
        Values values;
        for (auto* parameter : reference.getParameters())
            if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameter); p != nullptr && ! corvane::isSessionParameter (p->paramID))
                values[p->paramID] = p->getValue();
        programs.push_back (values);
    }
    return programs;
}

bool holds (HostedPlugin& plugin, const Values& expected)
{
    for (const auto& [id, value] : expected)
        if (std::abs (plugin.param (id.toRawUTF8()).getValue() - value) > 1.0e-4f)
            return false;
    return true;
}

juce::String differences (HostedPlugin& plugin, const Values& expected)
{
    juce::String text;
    for (const auto& [id, value] : expected)
        if (const float v = plugin.param (id.toRawUTF8()).getValue(); std::abs (v - value) > 1.0e-4f)
            text << id << " " << v << " (wanted " << value << ") ";
    return text;
}

// Blocks on a thread of their own at about the real-time rate, until stopped.
class AudioThread
{
public:
    explicit AudioThread (HostedPlugin& p) : plugin (p), thread ([this] { run(); }) {}
    ~AudioThread()
    {
        running = false;
        thread.join();
    }

    int blocks() const { return done.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (plugin->getTotalNumInputChannels(), HostedPlugin::blockSize);
        juce::MidiBuffer midi;
        const double blockMs = 1000.0 * HostedPlugin::blockSize / HostedPlugin::sampleRate;
        double next = juce::Time::getMillisecondCounterHiRes();
        while (running)
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.25f, buffer.getNumSamples());
            plugin->processBlock (buffer, midi);
            ++done;
            next += blockMs;
            const double wait = next - juce::Time::getMillisecondCounterHiRes();
            if (wait > 0.0)
                std::this_thread::sleep_for (std::chrono::microseconds ((int64_t) (wait * 1000.0)));
        }
    }

    HostedPlugin& plugin;
    std::atomic<bool> running { true };
    std::atomic<int> done { 0 };
    std::thread thread;
};

// Programs in an order that changes every step, covering every pair of neighbours
// more than once: program i, then i + stride, wrapping.
std::vector<int> programSequence (int numPrograms, int count)
{
    std::vector<int> sequence;
    int program = 0;
    for (int i = 0; i < count; ++i)
    {
        const int stride = 1 + i % (numPrograms - 1);
        program = (program + stride) % numPrograms;
        sequence.push_back (program);
    }
    return sequence;
}

void changeProgramsOneAfterAnother (HostedPlugin& plugin, const std::vector<Values>& programs, int count, const char* what)
{
    const auto sequence = programSequence ((int) programs.size(), count);
    for (size_t i = 0; i < sequence.size(); ++i)
    {
        const int program = sequence[i];
        plugin->setCurrentProgram (program);
        platformtest::pumpMessages (vamor::test::conditionDeadlineMs, [&] { return holds (plugin, programs[(size_t) program]); });
        ASSERT_TRUE (holds (plugin, programs[(size_t) program]))
            << what << ": change " << i << " to program " << program << " was not loaded within 2 s: "
            << differences (plugin, programs[(size_t) program]);
    }
}
} // namespace

TEST (Vst3Programs, ManyChangesInARowWithoutAudio)
{
    HostedPlugin plugin;
    ASSERT_TRUE (plugin.prepare());
    const auto programs = expectedPrograms();
    ASSERT_EQ (plugin->getNumPrograms(), (int) programs.size());

    changeProgramsOneAfterAnother (plugin, programs, 120, "without audio");
}

TEST (Vst3Programs, ManyChangesInARowWhileAudioRuns)
{
    HostedPlugin plugin;
    ASSERT_TRUE (plugin.prepare());
    const auto programs = expectedPrograms();

    AudioThread audio (plugin);
    platformtest::pumpMessages (vamor::test::conditionDeadlineMs, [&] { return audio.blocks() >= 20; });
    ASSERT_GE (audio.blocks(), 20);

    changeProgramsOneAfterAnother (plugin, programs, 60, "with audio");
}

// Audio that stops in the middle: changes right after the last block still arrive.
TEST (Vst3Programs, ChangesAroundTheEndOfAudio)
{
    HostedPlugin plugin;
    ASSERT_TRUE (plugin.prepare());
    const auto programs = expectedPrograms();

    for (int round = 0; round < 6; ++round)
    {
        {
            AudioThread audio (plugin);
            platformtest::pumpMessages (vamor::test::conditionDeadlineMs, [&] { return audio.blocks() >= 10; });
            changeProgramsOneAfterAnother (plugin, programs, 3, "audio running");
        }
        changeProgramsOneAfterAnother (plugin, programs, 3, "audio just stopped");
    }
}
