#pragma once

#include "core/MeterValues.h"
#include "core/dsp/DynamicsEngine.h"
#include "core/platform/Platform.h"
#include "kit/online/Jobs.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

class VamorProcessor : public juce::AudioProcessor
{
public:
    VamorProcessor();
    ~VamorProcessor() override;

    const juce::String getName() const override { return "VAMOR"; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void reset() override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override { return bypassParameter; }
    // Made on the window's side (editor/CreateEditor.cpp): the core includes no editor header.
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // For the editor's menus: switches one listen mode on (the other off first) or off.
    void setListenMode (const juce::String& parameterId, bool on);
    void setToggle (const juce::String& parameterId, bool on);
    // A value set by the plug-in's own UI in one host gesture and one undo step of its own.
    void setInOneUndoStep (juce::AudioProcessorParameter& parameter, float normalised);
    void clearListenModes();

    EngineSettings readSettings() const noexcept;

    // Process-wide count of live processors.
    static int getLiveProcessorCount() noexcept { return liveProcessors.load(); }

    juce::UndoManager undoManager { 1, 100 };
    juce::AudioProcessorValueTreeState parameters;
    MeterValues meters;

    // Made after the tree and the latency timer; the destructor ends it before those go.
    std::unique_ptr<corvane::Platform> platform;

private:
    class LatencyTimer : public juce::Timer
    {
    public:
        explicit LatencyTimer (VamorProcessor& p) : processor (p) {}
        ~LatencyTimer() override { stopTimer(); }
        void timerCallback() override;

    private:
        VamorProcessor& processor;
    };

    static BusesProperties makeBuses();
    void applySettings (const EngineSettings& settings) noexcept;
    void clearMeters() noexcept;
    void processAudio (juce::AudioBuffer<float>& buffer, bool forceBypass) noexcept;

    DynamicsEngine engine;
    std::atomic<int> pendingLatency { -1 };
    LatencyTimer latencyTimer { *this };
    // Counted before the Platform is made and uncounted after it goes, also when
    // the constructor throws; the last instance out stops the online jobs.
    kest::online::LiveInstance liveInstance;

    juce::AudioParameterBool* bypassParameter = nullptr;

    struct RawValues
    {
        std::atomic<float>* mode = nullptr;
        std::atomic<float>* amount = nullptr;
        std::atomic<float>* release = nullptr;
        std::atomic<float>* mix = nullptr;
        std::atomic<float>* output = nullptr;
        std::atomic<float>* attack = nullptr;
        std::atomic<float>* hfdet = nullptr;
        std::atomic<float>* autogain = nullptr;
        std::atomic<float>* extsc = nullptr;
        std::atomic<float>* schpf = nullptr;
        std::atomic<float>* link = nullptr;
        std::atomic<float>* stmode = nullptr;
        std::atomic<float>* range = nullptr;
        std::atomic<float>* smart = nullptr;
        std::atomic<float>* colour = nullptr;
        std::atomic<float>* delta = nullptr;
        std::atomic<float>* sclisten = nullptr;
    } raw;

    static std::atomic<int> liveProcessors;

    // A menu action can run a turn after its window and even its instance are gone.
    JUCE_DECLARE_WEAK_REFERENCEABLE (VamorProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VamorProcessor)
};
