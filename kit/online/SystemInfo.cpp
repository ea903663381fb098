/*
 * Builds the support text for "Copy system info". systemInfo gathers product, host, operating
 * system, processor, audio and bus-layout lines from the processor and the system.
 * logAndSettingsLines adds the settings and log folders, each passed through displayPath. That
 * function shows the home folder as "~" and cuts any other path to its last component. Each helper
 * in the anonymous namespace makes one line or one field of a line.
 */
#include "kit/online/SystemInfo.h"
#include "kit/online/Log.h"
#include "kit/online/Product.h"
#include "kit/online/SettingsFile.h"

namespace kest
{
namespace
{
juce::String mainBusChannels (const juce::AudioProcessor& processor, bool isInput)
{
    // Bus 0 is the main bus in each direction; a missing bus reads as 0 channels.
    const auto* bus = processor.getBus (isInput, 0);
    return juce::String (bus != nullptr ? bus->getNumberOfChannels() : 0);
}

bool sidechainOn (const juce::AudioProcessor& processor)
{
    // Input bus 1 is read as the sidechain, and it counts as on only when it exists, is enabled
    // and has at least one channel.
    const auto* bus = processor.getBus (true, 1);
    return bus != nullptr && bus->isEnabled() && bus->getNumberOfChannels() > 0;
}

juce::String audioLine (const juce::AudioProcessor& processor)
{
    // A rate of 0 or less is shown as "not playing", and the millisecond figure is then left out,
    // so it never divides by zero; 480 samples at 48000 Hz gives "(10.00 ms)".
    const auto rate = processor.getSampleRate();
    const auto latency = processor.getLatencySamples();

    juce::String line ("Audio: ");
    line << (rate > 0 ? juce::String (rate) + " Hz" : juce::String ("not playing"))
         << ", buffer " << processor.getBlockSize()
         << ", latency " << latency << " samples";
    if (rate > 0)
        line << " (" << juce::String (latency * 1000.0 / rate, 2) << " ms)";
    if (processor.isNonRealtime())
        line << ", offline render";
    return line;
}

juce::String cpuLine()
{
    juce::String line ("CPU: ");
    line << juce::SystemStats::getCpuModel().trim() << ", "
         << juce::SystemStats::getNumPhysicalCpus() << " cores / "
         << juce::SystemStats::getNumCpus() << " threads"
         << (juce::SystemStats::hasAVX2() ? ", AVX2" : "")
         << "; RAM " << juce::String (juce::SystemStats::getMemorySizeInMegabytes() / 1024.0, 1) << " GB";
    return line;
}
} // namespace

juce::String displayPath (const juce::String& path)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();

    // Only at a folder boundary: "/home/al" is not the start of "/home/alice/x".
    if (home.isNotEmpty() && home != "/" && path.startsWith (home))
    {
        // With home "/home/alice", the path "/home/alice/x" leaves rest "/x" and shows "~/x", and
        // the home path itself shows "~".
        const auto rest = path.substring (home.length());
        if (rest.isEmpty() || rest.startsWithChar ('/'))
            return "~" + rest;
    }
    // A path outside home, or home set to "/", keeps only what follows its last "/": "/opt/a/b"
    // becomes "b".
    return path.fromLastOccurrenceOf ("/", false, false);
}

juce::String wrapperName (const juce::AudioProcessor& processor)
{
    // The CLAP wrapper is not the framework's own: it leaves the type undefined.
    if (processor.wrapperType == juce::AudioProcessor::wrapperType_Undefined)
        return "CLAP";
    return juce::AudioProcessor::getWrapperTypeDescription (processor.wrapperType);
}

juce::StringArray systemInfo (juce::AudioProcessor& processor, int build)
{
    juce::StringArray lines;
    // The first line names the plug-in format through wrapperName, so a CLAP build reads "CLAP"
    // rather than an undefined type.
    lines.add (juce::String (online::productName) + " " + online::productVersion + " (build " + juce::String (build) + ", "
               + wrapperName (processor) + ", 64-bit, built " + __DATE__ + ")");
    lines.add ("Host: " + juce::String (juce::PluginHostType().getHostDescription()));
    lines.add ("OS: " + juce::SystemStats::getOperatingSystemName() + " 64-bit");
    lines.add (cpuLine());
    lines.add (audioLine (processor));
    lines.add ("Layout: " + mainBusChannels (processor, true) + " in / " + mainBusChannels (processor, false)
               + " out, sidechain " + (sidechainOn (processor) ? "on" : "off"));
    return lines;
}

juce::StringArray logAndSettingsLines()
{
    return { "Settings: " + displayPath (settings::folder().getFullPathName()),
             "Log: " + displayPath (logFile().getFullPathName()) };
}
} // namespace kest
