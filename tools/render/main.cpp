// vamor-render: processes a WAV file through the built VAMOR.vst3 like a host.
//
//   vamor-render --plugin build/VAMOR_artefacts/Release/VST3/VAMOR.vst3
//                --in in.wav --out out.wav [--program "Drum Bus Slam"] [--set mode=EXPAND --set amount=5] [--block 512]
//   vamor-render --demo demo.wav [--seconds S] [--rate R]   writes the demo test signal
#include "tools/render/PluginLoader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>
#include <utility>
#include <vector>

namespace
{
struct Levels
{
    // -100 dB is the floor that measure also uses for silence.
    float peakDb = -100.0f, rmsDb = -100.0f;
};

// The peak is the largest magnitude over all channels. RMS combines the channels' mean squares:
// channels at RMS 0.5 and 0 give sqrt(0.125) ≈ 0.354, about -9.0 dBFS.
Levels measure (const juce::AudioBuffer<float>& b)
{
    double sum = 0.0;
    float peak = 0.0f;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
    {
        peak = juce::jmax (peak, b.getMagnitude (ch, 0, b.getNumSamples()));
        const float rms = b.getRMSLevel (ch, 0, b.getNumSamples());
        sum += (double) rms * rms;
    }
    // jmax avoids a division by zero when the buffer has no channels.
    const auto rms = (float) std::sqrt (sum / juce::jmax (1, b.getNumChannels()));
    return { juce::Decibels::gainToDecibels (peak, -100.0f), juce::Decibels::gainToDecibels (rms, -100.0f) };
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    // The WAV goes to a temporary file beside the target, which replaces the target only at the
    // end; a failed write leaves any existing file untouched.
    juce::TemporaryFile temp (file);
    std::unique_ptr<juce::OutputStream> stream (temp.getFile().createOutputStream().release());
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned) audio.getNumChannels(), 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        return false;
    // Destroying the writer flushes and closes the stream before the temporary file is moved over
    // the target.
    writer.reset();
    return temp.overwriteTargetFileWithTemporary();
}

int usage (const juce::String& problem = {})
{
    if (problem.isNotEmpty())
        std::cerr << "vamor-render: " << problem << "\n";
    std::cerr << "usage: vamor-render --plugin VAMOR.vst3 --in in.wav --out out.wav [--program NAME] [--set id=value ...]\n"
                 "                    [--block N]\n"
                 "       vamor-render --demo out.wav [--seconds S] [--rate R]\n";
    // Exit code 2 marks a usage error; runtime failures return 1.
    return 2;
}

juce::File fileFromArgument (const juce::String& path)
{
    // Relative paths resolve against the working directory; absolute paths pass through unchanged.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// A typed choice must name one of the choices; other kinds parse freely.
bool isAcceptedText (juce::AudioProcessorParameter& p, const juce::String& text, juce::StringArray& choices)
{
    // Only discrete parameters with 3 to 64 steps are checked. With 4 steps, the accepted texts
    // are those at 0, 1/3, 2/3 and 1, matched ignoring case. Switches and continuous parameters
    // take any text for the plug-in to parse.
    const int steps = p.getNumSteps();
    if (! p.isDiscrete() || steps <= 2 || steps > 64)
        return true;
    for (int i = 0; i < steps; ++i)
        choices.add (p.getText ((float) i / (float) (steps - 1), 64));
    return choices.contains (text, true);
}
} // namespace

int main (int argc, char** argv)
{
    // Sets up the message manager that selectProgram's wait loop runs.
    juce::ScopedJuceInitialiser_GUI juceInit;

    juce::String pluginPath, inPath, outPath, demoPath, programName;
    std::vector<std::pair<juce::String, juce::String>> overrides;
    int blockSize = 512;
    double demoSeconds = 4.0, demoRate = 48000.0;

    // Every option takes a value, so arguments are read in pairs; an option at the end with no
    // value is a usage error.
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (i + 1 >= argc)
            return usage ("missing value after " + arg);
        const juce::String value (argv[++i]);

        if (arg == "--plugin") pluginPath = value;
        else if (arg == "--in") inPath = value;
        else if (arg == "--out") outPath = value;
        else if (arg == "--demo") demoPath = value;
        else if (arg == "--program") programName = value;
        else if (arg == "--seconds") demoSeconds = value.getDoubleValue();
        else if (arg == "--rate") demoRate = value.getDoubleValue();
        else if (arg == "--block") blockSize = value.getIntValue();
        else if (arg == "--set")
        {
            if (! value.contains ("="))
                return usage ("--set needs id=value, not " + value);
            overrides.emplace_back (value.upToFirstOccurrenceOf ("=", false, false).trim(),
                                    value.fromFirstOccurrenceOf ("=", false, false).trim());
        }
        else
            return usage ("unknown option " + arg);
    }

    // The negated form also rejects NaN; the limits are checked even when no demo is asked for.
    if (! (demoSeconds > 0.0 && demoSeconds <= 600.0))
        return usage ("--seconds must lie in 0..600");
    if (! (demoRate >= 8000.0 && demoRate <= 384000.0))
        return usage ("--rate must lie in 8000..384000");
    if (blockSize < 1 || blockSize > 65536)
        return usage ("--block must lie in 1..65536");

    // --demo may run alone, or before a render when --plugin, --in and --out are also given.
    if (demoPath.isNotEmpty())
    {
        const auto demo = vamor::tools::makeDemoSignal (demoRate, demoSeconds);
        if (! writeWav (fileFromArgument (demoPath), demo, demoRate))
        {
            std::cerr << "cannot write " << demoPath << "\n";
            return 1;
        }
        const auto l = measure (demo);
        std::cout << "demo signal: " << demoSeconds << " s at " << demoRate << " Hz -> " << demoPath
                  << " (peak " << l.peakDb << " dBFS, RMS " << l.rmsDb << " dBFS)\n";
        if (pluginPath.isEmpty() && inPath.isEmpty() && outPath.isEmpty())
            return 0;
    }

    if (pluginPath.isEmpty() || inPath.isEmpty() || outPath.isEmpty())
        return usage();
    // Resolved paths are compared, so "./a.wav" and "a.wav" count as the same file.
    if (fileFromArgument (inPath) == fileFromArgument (outPath))
        return usage ("--out must not be the input file");

    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
    int fileChannels = 0;
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (fileFromArgument (inPath)));
        // A zero rate or no channels would make both prepareToPlay and the output file
        // meaningless, so such a file is refused like an unreadable one.
        if (reader == nullptr || reader->sampleRate <= 0.0 || reader->numChannels < 1)
        {
            std::cerr << "cannot read " << inPath << "\n";
            return 1;
        }
        // AudioBuffer sizes are ints, so longer files cannot be held in one buffer.
        if (reader->lengthInSamples > (juce::int64) std::numeric_limits<int>::max())
        {
            std::cerr << inPath << " is too long\n";
            return 1;
        }
        sampleRate = reader->sampleRate;
        fileChannels = (int) reader->numChannels;
        const int channels = juce::jmin (2, fileChannels);
        audio.setSize (channels, (int) reader->lengthInSamples);
        // The left channel is always read and the right only for stereo, so a mono file gives a
        // one-channel buffer.
        if (! reader->read (&audio, 0, audio.getNumSamples(), 0, true, channels > 1))
        {
            std::cerr << "cannot read " << inPath << "\n";
            return 1;
        }
    }
    if (fileChannels > 2)
        std::cout << "note: " << inPath << " has " << fileChannels << " channels; the first two are processed\n";

    juce::String error;
    auto plugin = vamor::tools::loadVst3 (fileFromArgument (pluginPath), sampleRate, blockSize, error);
    if (plugin == nullptr)
    {
        std::cerr << "cannot load " << pluginPath << ": " << error << "\n";
        return 1;
    }

    // A mono file asks for mono main buses. Otherwise the plug-in's default layout is kept, and
    // processInBlocks copies only as many channels as both sides have.
    if (audio.getNumChannels() == 1)
    {
        auto layout = plugin->getBusesLayout();
        layout.getMainInputChannelSet() = juce::AudioChannelSet::mono();
        layout.getMainOutputChannelSet() = juce::AudioChannelSet::mono();
        if (! plugin->setBusesLayout (layout))
        {
            std::cerr << "the plug-in refuses a mono layout\n";
            return 1;
        }
    }

    const auto description = plugin->getPluginDescription();
    std::cout << "plug-in: " << plugin->getName() << " " << description.version << " ("
              << description.manufacturerName << ")\n";

    // A program first: --set then changes what it loaded.
    if (programName.isNotEmpty())
    {
        const int program = vamor::tools::findProgram (*plugin, programName);
        if (program < 0)
        {
            juce::StringArray names;
            for (int i = 0; i < plugin->getNumPrograms(); ++i)
                names.add (plugin->getProgramName (i));
            std::cerr << "no program \"" << programName << "\"; the plug-in has: " << names.joinIntoString (", ") << "\n";
            return 1;
        }
        // selectProgram waits up to its default 5 seconds for the plug-in's state to change.
        if (! vamor::tools::selectProgram (*plugin, program))
        {
            std::cerr << "the plug-in did not load program " << plugin->getProgramName (program) << "\n";
            return 1;
        }
        std::cout << "  program " << plugin->getProgramName (program) << "\n";
    }

    for (const auto& [id, text] : overrides)
    {
        auto* p = vamor::tools::findParameter (*plugin, id);
        if (p == nullptr)
        {
            std::cerr << "unknown parameter ID: " << id << "\n";
            return 1;
        }
        juce::StringArray choices;
        // isAcceptedText fills choices only when it checks, so the list in the message is never
        // empty there.
        if (! isAcceptedText (*p, text, choices))
        {
            std::cerr << id << ": \"" << text << "\" is not one of " << choices.joinIntoString (", ") << "\n";
            return 1;
        }
        // The result needs no check, since findParameter already found this ID.
        vamor::tools::setParameterFromText (*plugin, id, text);
        // Printing the plug-in's own text for the new value shows how it parsed what was typed.
        std::cout << "  set " << id << " = " << p->getCurrentValueAsText() << "\n";
    }

    // Preparation follows the program and overrides and comes before any audio. No sidechain is
    // passed, so an enabled second bus receives silence.
    plugin->prepareToPlay (sampleRate, blockSize);
    const auto before = measure (audio);
    // The buffer is processed in place, so after is measured on the same buffer as before.
    vamor::tools::processInBlocks (*plugin, audio, blockSize);
    plugin->releaseResources();
    const auto after = measure (audio);

    if (! writeWav (fileFromArgument (outPath), audio, sampleRate))
    {
        std::cerr << "cannot write " << outPath << "\n";
        return 1;
    }

    std::cout << "processed " << audio.getNumSamples() << " samples x " << audio.getNumChannels() << " ch at "
              << sampleRate << " Hz in blocks of " << blockSize << ": " << inPath << " -> " << outPath << "\n"
              << "  input : peak " << before.peakDb << " dBFS, RMS " << before.rmsDb << " dBFS\n"
              << "  output: peak " << after.peakDb << " dBFS, RMS " << after.rmsDb << " dBFS\n";
    return 0;
}
