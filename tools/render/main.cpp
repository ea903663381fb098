// vamor-render: processes a WAV file through the built VAMOR.vst3 like a host.
//
//   vamor-render --plugin build/VAMOR_artefacts/Release/VST3/VAMOR.vst3 \
//                --in in.wav --out out.wav [--set mode=EXPAND --set amount=5] [--block 512]
//   vamor-render --demo demo.wav      writes the demo test signal
#include "tools/render/PluginLoader.h"
#include "core/ParameterIds.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>

namespace
{
struct Levels
{
    float peakDb = -100.0f, rmsDb = -100.0f;
};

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
    const auto rms = (float) std::sqrt (sum / juce::jmax (1, b.getNumChannels()));
    return { juce::Decibels::gainToDecibels (peak, -100.0f), juce::Decibels::gainToDecibels (rms, -100.0f) };
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned) audio.getNumChannels(), 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

int usage()
{
    std::cerr << "usage: vamor-render --plugin VAMOR.vst3 --in in.wav --out out.wav [--set id=value ...] [--block N]\n"
                 "       vamor-render --demo out.wav [--seconds S] [--rate R]\n";
    return 2;
}

juce::File fileFromArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    juce::String pluginPath, inPath, outPath, demoPath;
    juce::StringPairArray overrides;
    juce::StringArray overrideOrder;
    int blockSize = 512;
    double demoSeconds = 4.0, demoRate = 48000.0;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const bool hasValue = i + 1 < argc;
        if (arg == "--plugin" && hasValue) pluginPath = argv[++i];
        else if (arg == "--in" && hasValue) inPath = argv[++i];
        else if (arg == "--out" && hasValue) outPath = argv[++i];
        else if (arg == "--demo" && hasValue) demoPath = argv[++i];
        else if (arg == "--seconds" && hasValue) demoSeconds = juce::String (argv[++i]).getDoubleValue();
        else if (arg == "--rate" && hasValue) demoRate = juce::String (argv[++i]).getDoubleValue();
        else if (arg == "--block" && hasValue) blockSize = juce::jmax (1, juce::String (argv[++i]).getIntValue());
        else if (arg == "--set" && hasValue)
        {
            const juce::String kv (argv[++i]);
            if (! kv.contains ("="))
                return usage();
            overrideOrder.add (kv.upToFirstOccurrenceOf ("=", false, false).trim());
            overrides.set (overrideOrder[overrideOrder.size() - 1], kv.fromFirstOccurrenceOf ("=", false, false).trim());
        }
        else
            return usage();
    }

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
        if (pluginPath.isEmpty())
            return 0;
    }

    if (pluginPath.isEmpty() || inPath.isEmpty() || outPath.isEmpty())
        return usage();

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (fileFromArgument (inPath)));
    if (reader == nullptr)
    {
        std::cerr << "cannot read " << inPath << "\n";
        return 1;
    }

    const double sampleRate = reader->sampleRate;
    const int channels = (int) juce::jlimit (1u, 2u, reader->numChannels);
    juce::AudioBuffer<float> audio (channels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, channels > 1);

    juce::String error;
    auto plugin = vamor::tools::loadVst3 (fileFromArgument (pluginPath), sampleRate, blockSize, error);
    if (plugin == nullptr)
    {
        std::cerr << "cannot load " << pluginPath << ": " << error << "\n";
        return 1;
    }

    if (channels == 1)
    {
        auto layout = plugin->getBusesLayout();
        layout.getMainInputChannelSet() = juce::AudioChannelSet::mono();
        layout.getMainOutputChannelSet() = juce::AudioChannelSet::mono();
        plugin->setBusesLayout (layout);
    }

    std::cout << "plug-in: " << plugin->getName() << " " << plugin->getPluginDescription().version
              << " (" << plugin->getPluginDescription().manufacturerName << ")\n";

    for (const auto& id : overrideOrder)
    {
        if (! vamor::tools::setParameterFromText (*plugin, id, overrides[id]))
        {
            std::cerr << "unknown parameter ID: " << id << "\n";
            return 1;
        }
        auto* p = vamor::tools::findParameter (*plugin, id);
        std::cout << "  set " << id << " = " << p->getCurrentValueAsText() << "\n";
    }

    plugin->prepareToPlay (sampleRate, blockSize);
    const auto before = measure (audio);
    vamor::tools::processInBlocks (*plugin, audio, blockSize);
    plugin->releaseResources();
    const auto after = measure (audio);

    if (! writeWav (fileFromArgument (outPath), audio, sampleRate))
    {
        std::cerr << "cannot write " << outPath << "\n";
        return 1;
    }

    std::cout << "processed " << audio.getNumSamples() << " samples x " << channels << " ch at " << sampleRate
              << " Hz in blocks of " << blockSize << ": " << inPath << " -> " << outPath << "\n"
              << "  input : peak " << before.peakDb << " dBFS, RMS " << before.rmsDb << " dBFS\n"
              << "  output: peak " << after.peakDb << " dBFS, RMS " << after.rmsDb << " dBFS\n";
    return 0;
}
