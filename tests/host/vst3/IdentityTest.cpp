/*
 * Checks the built VST3 module's identity as a host sees it. JUCE's hosting supplies the
 * description and capability flags. The factory's class table is read through the raw SDK
 * interfaces, reached with dlopen and dlsym. The parameter list is checked for the plug-in's own
 * 18 parameters in order, then only the wrapper's additions, then text round trips. Each test
 * builds its own HostedPlugin, whose lifetime keeps the module loaded; the factory test depends on
 * this, because it opens the library with RTLD_NOLOAD.
 */
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/vsttypes.h>

#include <cstring>
#include <dlfcn.h>
#include <iostream>

TEST (Vst3Identity, DescriptionAndCapabilities)
{
    HostedPlugin plugin;
    ASSERT_TRUE (plugin);
    // Both assertions stop the test early, so no later expectation runs against a module that
    // failed to load or prepare.
    ASSERT_TRUE (plugin.prepare());

    const auto d = plugin->getPluginDescription();
    EXPECT_EQ (d.name, "VAMOR");
    EXPECT_EQ (plugin->getName(), "VAMOR");
    EXPECT_EQ (d.manufacturerName, "Kest DSP");
    EXPECT_EQ (d.version, "1.1.3");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_EQ (d.category, "Fx|Dynamics");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);

    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_FALSE (plugin->isMidiEffect());
    EXPECT_FALSE (plugin->supportsDoublePrecisionProcessing());
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);

    // Processing must not make the plug-in report a latency either.
    plugin.process (testsignal::sine (2, 4096, 0.9f, 1000.0));
    EXPECT_EQ (plugin->getLatencySamples(), 0);
}

namespace
{
using Steinberg::PClassInfo2;
using Steinberg::PFactoryInfo;

struct Uid
{
    // The four 32-bit words in the order INLINE_UID takes them.
    uint32_t words[4];
};

bool sameUid (const Steinberg::TUID tuid, Uid expected)
{
    // Building the expected ID with the SDK's own macro gives the same byte layout the module
    // used, whichever UID byte order the SDK is configured for.
    const Steinberg::TUID inlineUid = INLINE_UID (expected.words[0], expected.words[1], expected.words[2], expected.words[3]);
    // Compares all 16 bytes, so any differing word fails the match.
    return std::memcmp (tuid, inlineUid, sizeof (Steinberg::TUID)) == 0;
}

constexpr uint32_t manufacturerCode = 0x4b737464; // "Kstd"
constexpr uint32_t pluginCode = 0x566d3237;       // "Vm27"
} // namespace

// The class table a host reads from the module's factory, seen through the raw
// VST3 interface (JUCE's hosting does not surface the SDK version).
TEST (Vst3Identity, FactoryClassTable)
{
    HostedPlugin plugin; // keeps the module loaded and initialised
    ASSERT_TRUE (plugin);

    const auto library = HostedPlugin::moduleFile().getChildFile ("Contents/x86_64-linux/VAMOR.so");
    // RTLD_NOLOAD returns a handle only if the library is already mapped, which the HostedPlugin
    // above guarantees; the extra reference it takes is dropped by the dlclose at the end.
    void* handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE (handle, nullptr) << library.getFullPathName();
    // The three entry points a Linux VST3 host looks up in the module.
    for (const char* symbol : { "GetPluginFactory", "ModuleEntry", "ModuleExit" })
        EXPECT_NE (dlsym (handle, symbol), nullptr) << symbol;

    using GetFactory = Steinberg::IPluginFactory* (*)();
    auto getFactory = reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory"));
    ASSERT_NE (getFactory, nullptr);
    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    PFactoryInfo info {};
    ASSERT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "Kest DSP");
    // The test expects the factory to report an empty URL and an empty e-mail address.
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");

    Steinberg::IPluginFactory2* factory2 = nullptr;
    // Only IPluginFactory2 gives PClassInfo2, which carries the subcategories and the SDK version
    // checked below.
    ASSERT_EQ (factory->queryInterface (Steinberg::IPluginFactory2_iid, reinterpret_cast<void**> (&factory2)),
               Steinberg::kResultOk);
    ASSERT_NE (factory2, nullptr);

    struct ExpectedClass
    {
        const char* category;
        uint32_t classWord;
    };
    // Index 0 must be the audio processor and index 1 the edit controller; their IDs differ only
    // in the second word.
    const ExpectedClass expected[] = { { kVstAudioEffectClass, 0x9182faeb },
                                       { kVstComponentControllerClass, 0x1234abcd } };

    ASSERT_EQ (factory2->countClasses(), 2);
    for (int i = 0; i < 2; ++i)
    {
        PClassInfo2 c {};
        ASSERT_EQ (factory2->getClassInfo2 (i, &c), Steinberg::kResultOk);
        SCOPED_TRACE (c.category);
        EXPECT_STREQ (c.category, expected[i].category);
        // The expected class ID is { 0xabcdef01, classWord, manufacturerCode, pluginCode }, for
        // example { 0xabcdef01, 0x1234abcd, … } for the controller.
        EXPECT_TRUE (sameUid (c.cid, { { 0xabcdef01, expected[i].classWord, manufacturerCode, pluginCode } }));
        EXPECT_STREQ (c.name, "VAMOR");
        EXPECT_STREQ (c.vendor, "Kest DSP");
        EXPECT_STREQ (c.version, "1.1.3");
        EXPECT_STREQ (c.subCategories, "Fx|Dynamics");
        // Cast because cardinality is an int32 while kManyInstances is an enumerator.
        EXPECT_EQ (c.cardinality, (Steinberg::int32) Steinberg::PClassInfo::kManyInstances);
        // The SDK the module was built with is the one these headers come from.
        EXPECT_STREQ (c.sdkVersion, kVstVersionString);
        // Printed only once, since both classes report the same SDK version.
        if (i == 0)
            std::cout << "VST3 SDK reported by the module: " << c.sdkVersion << "\n";
    }

    // Releases in reverse order of acquisition: the queried IPluginFactory2 reference first, then
    // the factory, then the dlopen reference.
    factory2->release();
    factory->release();
    dlclose (handle);
}

namespace
{
// One row for each of the plug-in's own parameters. The table's index is the host index, so its
// order is checked.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    const char* label;
    int steps; // 0: continuous
    bool automatable;
    const char* defaultText;
};

// The host's view of the plug-in's own parameters, in host order.
constexpr ExpectedParameter expectedParameters[] = {
    { "mode", "Mode", "", 3, true, "SLAM" },
    { "amount", "Amount", "", 0, true, "1.5" },
    { "release", "Release", "s", 0, true, "300 ms" },
    { "mix", "Dry/Wet", "%", 0, true, "50 %" },
    { "output", "Output", "dB", 0, true, "-4.0 dB" },
    { "attack", "Attack", "", 2, true, "FAST" },
    { "hfdet", "HF Detect", "", 2, true, "Off" },
    { "autogain", "Auto Gain", "", 2, true, "On" },
    { "extsc", "Ext S/C", "", 2, true, "Off" },
    { "schpf", "SC HPF", "", 6, true, "Off" },
    { "link", "Stereo Link", "", 5, true, "100 %" },
    { "stmode", "Stereo Mode", "", 3, true, "Stereo" },
    { "range", "Range", "", 4, true, "60 dB" },
    { "smart", "Smart Release", "", 2, true, "On" },
    { "colour", "VCA Colour", "", 2, true, "On" },
    { "bypass", "Bypass", "", 2, true, "Off" },
    { "delta", "Delta", "", 2, false, "Off" },
    { "sclisten", "SC Listen", "", 2, false, "Off" },
};
// 18 for the table above; the wrapper's parameters follow this many entries.
constexpr int numOwnParameters = (int) std::size (expectedParameters);
} // namespace

TEST (Vst3Parameters, OwnParametersInOrder)
{
    HostedPlugin plugin;
    ASSERT_TRUE (plugin);
    const auto& params = plugin->getParameters();
    // At least, because JUCE's wrapper appends further parameters after the plug-in's own.
    ASSERT_GE (params.size(), numOwnParameters);

    for (int i = 0; i < numOwnParameters; ++i)
    {
        const auto& e = expectedParameters[i];
        SCOPED_TRACE (e.id);
        auto* p = params[i];
        // Only the hosted parameter type exposes the ID string that a host stores automation
        // under.
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
        ASSERT_NE (hosted, nullptr);
        // Hosts store automation by this number: it must follow from the ID alone.
        EXPECT_EQ (hosted->getParameterID(), juce::String (vamor::tools::vst3ParameterNumber (e.id)));
        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_EQ (p->getLabel(), e.label);
        EXPECT_EQ (p->isAutomatable(), e.automatable);
        // A table value of 0 means continuous, which JUCE reports as its default number of
        // parameter steps.
        EXPECT_EQ (p->getNumSteps(), e.steps > 0 ? e.steps : juce::AudioProcessor::getDefaultNumParameterSteps());
        // A fresh instance sits at its defaults, so the default value's text and the current text
        // must both match.
        EXPECT_EQ (p->getText (p->getDefaultValue(), 100), e.defaultText);
        EXPECT_EQ (p->getCurrentValueAsText(), e.defaultText);
    }
}

TEST (Vst3Parameters, HostBypassIsOurBypassAndNothingElseIsAdded)
{
    HostedPlugin plugin;
    ASSERT_TRUE (plugin);
    const auto& params = plugin->getParameters();

    ASSERT_NE (plugin->getBypassParameter(), nullptr);
    // Index 15 is the "bypass" row of the table, so the host's bypass must be that parameter
    // itself, not one the wrapper adds.
    EXPECT_EQ (plugin->getBypassParameter(), params[15]);

    // After our 18 come only what JUCE's wrapper adds: the "Program" parameter
    // once there is a program list, and the MIDI controller emulation (16
    // channels x 130 controllers, through which VST3 hosts deliver CCs).
    int index = numOwnParameters;
    // The "Program" parameter exists only when there is more than one program.
    if (plugin->getNumPrograms() > 1)
    {
        ASSERT_LT (index, params.size());
        EXPECT_EQ (params[index]->getName (100), "Program");
        ++index;
    }

    constexpr int midiChannels = 16, controllersPerChannel = Steinberg::Vst::kCountCtrlNumber;
    // Guards the arithmetic below against an SDK whose controller count differs.
    ASSERT_EQ (controllersPerChannel, 130);
    // An exact count, so any extra parameter the wrapper added would fail here.
    ASSERT_EQ (params.size(), index + midiChannels * controllersPerChannel);
    for (int channel = 0; channel < midiChannels; ++channel)
    {
        for (int cc = 0; cc < controllersPerChannel; ++cc, ++index)
        {
            auto* p = params[index];
            // Names run "MIDI CC channel|controller". With no Program parameter, index 18 + 130 is
            // "MIDI CC 1|0".
            ASSERT_EQ (p->getName (100), "MIDI CC " + juce::String (channel) + "|" + juce::String (cc));
            ASSERT_FALSE (p->isAutomatable());
        }
    }

    // Counts names containing "bypass" in any case. Only the plug-in's own "Bypass" may match.
    int bypassNamed = 0;
    for (auto* p : params)
        bypassNamed += p->getName (100).containsIgnoreCase ("bypass") ? 1 : 0;
    EXPECT_EQ (bypassNamed, 1);
}

TEST (Vst3Parameters, TextsRoundTripThroughTheHost)
{
    HostedPlugin plugin;
    ASSERT_TRUE (plugin);

    struct Case
    {
        const char* id;
        const char* typed;
        const char* shown;
    };
    // Each case gives the text a user types and the text the test expects to be shown afterwards.
    // For example, "9" for release is expected to show as "5.00 s", "-20 dB" for output as "-15.0
    // dB", and "7.25" for amount as "7.3".
    const Case cases[] = {
        { "mode", "GATE", "GATE" },
        { "amount", "7.25", "7.3" },
        { "release", "250 ms", "250 ms" },
        { "release", "1.5", "1.50 s" },
        { "release", "9", "5.00 s" },
        { "mix", "49.5", "50 %" },
        { "output", "-0.04", "0.0 dB" },
        { "output", "-20 dB", "-15.0 dB" },
        { "schpf", "120 Hz", "120 Hz" },
        { "range", "20 dB", "20 dB" },
        { "stmode", "Side", "Side" },
        { "extsc", "On", "On" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " <- " + c.typed);
        // The typed text goes through the parameter's own text-to-value conversion before the
        // shown text is read back.
        plugin.set (c.id, c.typed);
        EXPECT_EQ (plugin.param (c.id).getCurrentValueAsText(), c.shown);
    }
}
