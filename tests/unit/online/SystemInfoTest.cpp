/*
 * Tests the diagnostic text built from a processor and the machine: shortened paths, wrapper
 * names, the six system lines and the settings and log lines. StandIn gives a processor with a
 * known bus layout. The wrapper type is set with setTypeOfNextNewPlugin before each construction
 * and reset to undefined afterwards, so later processors are not affected.
 */
#include "core/VamorProcessor.h"
#include "kit/online/Log.h"
#include "kit/online/SettingsFile.h"
#include "kit/online/SystemInfo.h"
#include "tests/support/JuceTestEnvironment.h"
#include "tests/support/MinimalProcessor.h"

#include <gtest/gtest.h>

#include <regex>

namespace
{
// One stereo main bus in, one mono out, no sidechain.
class StandIn : public vamor::test::MinimalProcessor
{
public:
    // Both buses are enabled, so the layout line reads 2 in / 1 out.
    StandIn()
        : MinimalProcessor (BusesProperties()
                                .withInput ("In", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Out", juce::AudioChannelSet::mono(), true))
    {
    }
};

juce::String home()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();
}

// regex_match needs the whole text to match, not just a part of it.
bool matches (const juce::String& text, const char* pattern)
{
    return std::regex_match (text.toStdString(), std::regex (pattern));
}
} // namespace

TEST (SystemInfo, PathsShowTheHomeFolderAsTildeAndNothingElseOfOtherFolders)
{
    // Only paths under the home folder keep their folders, with home shown as ~. Home followed
    // directly by "x", or a cut-short home, is another folder and shows just the file name.
    // Relative and empty text pass through unchanged.
    const std::pair<juce::String, juce::String> cases[] = {
        { home(), "~" },
        { home() + "/.config/Kest DSP/VAMOR/logs/vamor.log", "~/.config/Kest DSP/VAMOR/logs/vamor.log" },
        { home() + "x/secret/vamor.log", "vamor.log" },
        { home().dropLastCharacters (2) + "/other/file.txt", "file.txt" },
        { "/opt/kest dsp/vamor.log", "vamor.log" },
        { "relative-name", "relative-name" },
        { "", "" },
    };
    for (const auto& [path, shown] : cases)
        EXPECT_EQ (kest::displayPath (path), shown) << path;
}

TEST (SystemInfo, NamesTheWrapper)
{
    // wrapperType_Undefined is named CLAP here.
    const std::pair<juce::AudioProcessor::WrapperType, const char*> cases[] = {
        { juce::AudioProcessor::wrapperType_Undefined, "CLAP" },
        { juce::AudioProcessor::wrapperType_VST3, "VST3" },
        { juce::AudioProcessor::wrapperType_VST, "VST" },
        { juce::AudioProcessor::wrapperType_AudioUnit, "AU" },
        { juce::AudioProcessor::wrapperType_Standalone, "Standalone" },
        { juce::AudioProcessor::wrapperType_LV2, "LV2" },
    };
    for (const auto& [type, name] : cases)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
        StandIn processor;
        EXPECT_EQ (kest::wrapperName (processor), name);
    }
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
}

TEST (SystemInfo, SixLinesFromTheProcessorAndTheMachine)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    StandIn processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    auto lines = kest::systemInfo (processor, 30);
    ASSERT_EQ (lines.size(), 6);
    // The first line carries the version, the build number passed in, the wrapper, the bitness and
    // a date in "Mmm dd yyyy" form with a space-padded day.
    EXPECT_TRUE (matches (lines[0], R"(^VAMOR 1\.1\.3 \(build 30, VST3, 64-bit, built [A-Z][a-z]{2} [ 1-3][0-9] 20[0-9]{2}\)$)")) << lines[0];
    EXPECT_TRUE (lines[1].startsWith ("Host: ")) << lines[1];
    EXPECT_EQ (lines[2], "OS: Linux 64-bit");
    EXPECT_TRUE (lines[3].startsWith ("CPU: " + juce::SystemStats::getCpuModel().trim() + ", ")) << lines[3];
    EXPECT_TRUE (matches (lines[3], R"(^CPU: .*, [0-9]+ cores / [0-9]+ threads(, AVX2)?; RAM [0-9]+\.[0-9] GB$)")) << lines[3];
    // An unprepared processor reports not playing, with zero buffer and latency.
    EXPECT_EQ (lines[4], "Audio: not playing, buffer 0, latency 0 samples");
    EXPECT_EQ (lines[5], "Layout: 2 in / 1 out, sidechain off");

    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.setLatencySamples (64);
    processor.setNonRealtime (true);
    lines = kest::systemInfo (processor, 30);
    // Latency in ms: 64 / 48000 × 1000 = 1.333…, shown with two decimals as 1.33. setNonRealtime
    // adds "offline render".
    EXPECT_EQ (lines[4], "Audio: 48000 Hz, buffer 512, latency 64 samples (1.33 ms), offline render");
}

TEST (SystemInfo, TheSidechainCountsWhenTheHostEnabledIt)
{
    VamorProcessor processor;
    EXPECT_EQ (kest::systemInfo (processor, 30)[5], "Layout: 2 in / 2 out, sidechain off");

    auto layout = processor.getBusesLayout();
    // Input bus 1 is the sidechain. Giving it a mono set enables it, while the main counts stay 2
    // in / 2 out.
    layout.inputBuses.getReference (1) = juce::AudioChannelSet::mono();
    ASSERT_TRUE (processor.setBusesLayout (layout));
    EXPECT_EQ (kest::systemInfo (processor, 30)[5], "Layout: 2 in / 2 out, sidechain on");
}

TEST (SystemInfo, SettingsLineFirstThenLog)
{
    const auto lines = kest::logAndSettingsLines();
    ASSERT_EQ (lines.size(), 2);
    EXPECT_EQ (lines[0], "Settings: ~/.config/Kest DSP/VAMOR");
    EXPECT_EQ (lines[1], "Log: ~/.config/Kest DSP/VAMOR/logs/vamor.log");
}
