/*
 * Implements the plug-in processor. The constructor builds the parameter tree from the layout,
 * creates the Platform and caches one raw atomic pointer per parameter except bypass. On each
 * block those values become EngineSettings, which are applied to the DynamicsEngine before the
 * main channels are processed with an optional sidechain and meter values are published. Latency
 * reports from the audio thread pass through pendingLatency to a 33 ms timer on the message
 * thread, which tells the host. Programs, state and undo steps are forwarded to the Platform, and
 * a process-wide count of live processors runs the last-instance releases when it reaches zero.
 */
#include "core/VamorProcessor.h"
#include "core/ParameterIds.h"
#include "kit/threads/LastInstanceRelease.h"
#include "core/ParameterLayout.h"
#include "kit/online/Log.h"
#include "kit/online/SystemInfo.h"

#include <cmath>

// Shared by all instances in the process: raised in each constructor and lowered in each
// destructor.
std::atomic<int> VamorProcessor::liveProcessors { 0 };

namespace
{
// Nearest integer (halves to even) clamped to the choice count.
int choiceIndex (float v, int count) noexcept
{
    // Out-of-range values clamp: with count 4, -0.4 gives 0 and 7.0 gives 3, which keeps the table
    // lookups below in range for finite values.
    return juce::jlimit (0, count - 1, (int) std::nearbyint (v));
}

// A stored value of 0.5 or more counts as on.
bool flag (const std::atomic<float>* v) noexcept { return v->load (std::memory_order_relaxed) >= 0.5f; }
float value (const std::atomic<float>* v) noexcept { return v->load (std::memory_order_relaxed); }

// Plain values for the schpf, link and range choices, in the order of their choice lists in the
// layout: link index 4, "Off", becomes a link of 0.
constexpr float hpfChoices[] = { 0.0f, 30.0f, 60.0f, 120.0f, 200.0f, 250.0f };
constexpr float linkChoices[] = { 1.0f, 0.75f, 0.5f, 0.25f, 0.0f };
constexpr float rangeChoices[] = { 10.0f, 20.0f, 40.0f, 60.0f };
} // namespace

// Main input and output are stereo and enabled by default; the stereo sidechain bus stays disabled
// until the host enables it.
juce::AudioProcessor::BusesProperties VamorProcessor::makeBuses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
        .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false);
}

VamorProcessor::VamorProcessor()
    : juce::AudioProcessor (makeBuses()),
      parameters (*this, &undoManager, corvane::StateCodec::rootTag, corvane::createParameterLayout())
{
    // Made only after parameters exists, since it is given the tree and the undo manager.
    platform = std::make_unique<corvane::Platform> (*this, parameters, undoManager);

    namespace ids = corvane::ids;
    // If the cast fails, bypassParameter stays null and readSettings treats the plug-in as not
    // bypassed.
    bypassParameter = dynamic_cast<juce::AudioParameterBool*> (parameters.getParameter (ids::bypass));
    raw.mode = parameters.getRawParameterValue (ids::mode);
    raw.amount = parameters.getRawParameterValue (ids::amount);
    raw.release = parameters.getRawParameterValue (ids::release);
    raw.mix = parameters.getRawParameterValue (ids::mix);
    raw.output = parameters.getRawParameterValue (ids::output);
    raw.attack = parameters.getRawParameterValue (ids::attack);
    raw.hfdet = parameters.getRawParameterValue (ids::hfdet);
    raw.autogain = parameters.getRawParameterValue (ids::autogain);
    raw.extsc = parameters.getRawParameterValue (ids::extsc);
    raw.schpf = parameters.getRawParameterValue (ids::schpf);
    raw.link = parameters.getRawParameterValue (ids::link);
    raw.stmode = parameters.getRawParameterValue (ids::stmode);
    raw.range = parameters.getRawParameterValue (ids::range);
    raw.smart = parameters.getRawParameterValue (ids::smart);
    raw.colour = parameters.getRawParameterValue (ids::colour);
    raw.delta = parameters.getRawParameterValue (ids::delta);
    raw.sclisten = parameters.getRawParameterValue (ids::sclisten);

    ++liveProcessors;
    latencyTimer.startTimer (33);
}

// Order matters here: the timer stops before the Platform it reports through goes, and the
// last-instance releases run while this Platform still exists.
VamorProcessor::~VamorProcessor()
{
    // Its callback reports through the Platform, which goes next.
    latencyTimer.stopTimer();
    // The last instance gone: what only instances use goes too.
    if (--liveProcessors == 0)
        kest::runLastInstanceReleases();
    platform.reset();
    // liveInstance goes next: the last instance of the process ends the background jobs.
}

EngineSettings VamorProcessor::readSettings() const noexcept
{
    EngineSettings s;
    s.mode = choiceIndex (value (raw.mode), 3);
    s.amount = value (raw.amount);
    s.release = value (raw.release);
    s.mix = value (raw.mix) / 100.0f;
    s.outputDb = value (raw.output);
    // Attack choice 1, "SLOW", selects the slow detector.
    s.slowDetector = choiceIndex (value (raw.attack), 2) == 1;
    s.hfDetect = flag (raw.hfdet);
    s.autoGain = flag (raw.autogain);
    s.externalSidechain = flag (raw.extsc);
    s.sidechainHpfHz = hpfChoices[choiceIndex (value (raw.schpf), 6)];
    s.link = linkChoices[choiceIndex (value (raw.link), 5)];
    s.stereoMode = choiceIndex (value (raw.stmode), 3);
    s.rangeDb = rangeChoices[choiceIndex (value (raw.range), 4)];
    s.smartRelease = flag (raw.smart);
    s.colour = flag (raw.colour);
    s.bypass = bypassParameter != nullptr && bypassParameter->get();
    s.delta = flag (raw.delta);
    s.sidechainListen = flag (raw.sclisten) && ! s.delta;
    return s;
}

// Prepares the engine with at least one sample per block, so a host reporting 0 still gives a
// valid size. Any latency reported earlier is reset to zero and the host is told at once.
void VamorProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    engine.prepare (sampleRate, juce::jmax (1, samplesPerBlock), readSettings());
    kest::log (juce::String (JucePlugin_Name) + " " + JucePlugin_VersionString + " (" + kest::wrapperName (*this)
               + ") prepared for " + juce::String (sampleRate, 0) + " Hz, " + juce::String (samplesPerBlock) + " samples a block");

    if (getLatencySamples() != 0)
    {
        setLatencySamples (0);
        platform->hostDisplay().update (ChangeDetails().withLatencyChanged (true));
    }

    // -1 means no report is pending; an earlier value from the audio thread is dropped so the
    // timer does not act on it.
    pendingLatency = -1;
    clearMeters();
}

// Hosts call this to clear the processing state (CLAP's reset, VST3 when
// processing stops), CLAP on the audio thread: the parameters stay and the
// history goes, so the next block sounds as after prepareToPlay. No allocation.
void VamorProcessor::reset()
{
    applySettings (readSettings());
    engine.reset();
    platform->fader().reset();
    clearMeters();
}

// processAudio calls this on every block, so parameter changes take effect at block boundaries.
void VamorProcessor::applySettings (const EngineSettings& settings) noexcept
{
    engine.setSettings (settings);
    engine.setParameters (makeEngineParams (settings));
}

void VamorProcessor::clearMeters() noexcept
{
    // clipUntilMs is left untouched, so a clip indicator keeps its remaining time.
    meters.gainReductionDb = 0.0f;
    meters.channelPeakDb[0] = -100.0f;
    meters.channelPeakDb[1] = -100.0f;
}

// forceBypass comes from processBlockBypassed: the host's bypass is merged into the settings, so
// the engine runs bypassed instead of being skipped.
void VamorProcessor::processAudio (juce::AudioBuffer<float>& buffer, bool forceBypass) noexcept
{
    auto settings = readSettings();
    settings.bypass = settings.bypass || forceBypass;
    applySettings (settings);

    const int c = getMainBusNumOutputChannels();
    const int numSamples = buffer.getNumSamples();
    // Settings are already applied even when there are no output channels or samples to process.
    if (c <= 0 || numSamples <= 0)
        return;

    // At most two main channels go to the engine, never more than the buffer holds; a mono layout
    // gives 1.
    const int mainChannels = juce::jmin (c, 2, buffer.getNumChannels());
    if (mainChannels <= 0)
        return;

    // The sidechain's channels follow the main input's in the host's buffer.
    const float* const* sidechain = nullptr;
    int numSidechain = 0;
    if (getBusCount (true) > 1)
    {
        const int scChannels = getChannelCountOfBus (true, 1);
        if (scChannels > 0)
        {
            // With stereo main and stereo sidechain, channels 0-1 are main and 2-3 sidechain:
            // first is 2 and n = min(4 - 2, 2) = 2. A shorter buffer gives fewer sidechain
            // channels or none.
            const int first = getChannelCountOfBus (true, 0);
            const int n = juce::jmin (buffer.getNumChannels() - first, scChannels);
            if (n >= 1)
            {
                sidechain = buffer.getArrayOfReadPointers() + first;
                numSidechain = n;
            }
        }
    }

    engine.process (buffer.getArrayOfWritePointers(), mainChannels, numSamples, sidechain, numSidechain);

    // A 0 is posted for the timer only when the reported latency differs or a report is still
    // pending; otherwise the block costs one atomic load.
    if (getLatencySamples() != 0 || pendingLatency.load() >= 0)
        pendingLatency = 0;

    // Bypassed blocks show no gain reduction.
    meters.gainReductionDb.store (settings.bypass ? 0.0f : engine.getGainReductionDb(), std::memory_order_relaxed);
    for (int i = 0; i < 2; ++i)
    {
        // With one main channel both meters read channel 0; peaks at or below -100 dB read as
        // -100.
        const int ch = juce::jmin (i, mainChannels - 1);
        const float peak = buffer.getMagnitude (ch, 0, numSamples);
        meters.channelPeakDb[i].store (juce::Decibels::gainToDecibels (peak, -100.0f), std::memory_order_relaxed);
    }

    // The engine's clip flag is consumed here and turned into a time one second ahead, until which
    // a reader can keep the indicator lit.
    if (engine.getClipFlag())
    {
        engine.clearClipFlag();
        meters.clipUntilMs.store (juce::Time::getMillisecondCounterHiRes() + 1000.0, std::memory_order_relaxed);
    }
}

void VamorProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    // The Platform sees each block and its MIDI before processing; the fade is applied afterwards
    // on this path only, while the bypassed path skips it.
    platform->onAudioBlock (buffer, midi, false);
    processAudio (buffer, false);
    platform->applyFade (buffer, 0, 40.0);
}

void VamorProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    platform->onAudioBlock (buffer, midi, true);
    processAudio (buffer, true);
}

int VamorProcessor::getNumPrograms() { return platform->numPrograms(); }
int VamorProcessor::getCurrentProgram() { return platform->currentProgram(); }
void VamorProcessor::setCurrentProgram (int index) { platform->setProgram (index); }
const juce::String VamorProcessor::getProgramName (int index) { return platform->programName (index); }

// Both plug-in formats save and restore through these two.
void VamorProcessor::getStateInformation (juce::MemoryBlock& destData) { platform->saveState (destData); }
void VamorProcessor::setStateInformation (const void* data, int sizeInBytes) { platform->restoreState (data, sizeInBytes); }

bool VamorProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& out = layouts.getMainOutputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
    if (layouts.getMainInputChannelSet() != out)
        return false;
    if (layouts.inputBuses.size() > 1)
    {
        const auto& sc = layouts.inputBuses.getReference (1);
        if (! sc.isDisabled() && sc != juce::AudioChannelSet::mono() && sc != juce::AudioChannelSet::stereo())
            return false;
    }
    return true;
}

// Does nothing for an unknown ID or when the parameter is already on the requested side of 0.5, so
// repeated calls add no undo step or host gesture.
void VamorProcessor::setToggle (const juce::String& parameterId, bool on)
{
    auto* p = parameters.getParameter (parameterId);
    if (p == nullptr || (p->getValue() >= 0.5f) == on)
        return;
    // The editor's menus switch with this: one switch, one undo step.
    setInOneUndoStep (*p, on ? 1.0f : 0.0f);
}

void VamorProcessor::setInOneUndoStep (juce::AudioProcessorParameter& parameter, float normalised)
{
    // beginUndoStep runs before and after the gesture, so this change is kept apart from edits
    // made before or after it.
    platform->beginUndoStep();
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
    platform->beginUndoStep();
}

// An unknown ID does nothing. Switching delta on first switches sclisten off, and switching any
// other ID on first switches delta off, each in its own undo step; switching off touches only the
// named parameter.
void VamorProcessor::setListenMode (const juce::String& parameterId, bool on)
{
    if (parameters.getParameter (parameterId) == nullptr)
        return;
    if (on)
        setToggle (parameterId == corvane::ids::delta ? corvane::ids::sclisten : corvane::ids::delta, false);
    setToggle (parameterId, on);
}

void VamorProcessor::clearListenModes()
{
    setToggle (corvane::ids::delta, false);
    setToggle (corvane::ids::sclisten, false);
}

// exchange takes the pending value and marks it handled in one step, so each report from the audio
// thread is acted on at most once; the host is told only when the value differs from the current
// latency.
void VamorProcessor::LatencyTimer::timerCallback()
{
    const int latency = processor.pendingLatency.exchange (-1);
    if (latency >= 0 && latency != processor.getLatencySamples())
    {
        processor.setLatencySamples (latency);
        processor.platform->hostDisplay().update (ChangeDetails().withLatencyChanged (true));
    }
}

// The entry point the JUCE wrappers call to make an instance; the caller takes ownership.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VamorProcessor();
}
