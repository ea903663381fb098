// What the built VST3 module tells the host through its component handler (restarts,
// the program parameter, the dirty flag) comes only from the thread the host calls it
// on, whatever the order of the host's calls: program changes, state restores,
// MIDI-learned controllers, and changes made in the editor that complete after its
// window closed, each while audio runs, and a teardown right after a change. JUCE 7
// on Linux runs a message thread of the module's own whenever no editor gives it the
// host's run loop. The edits of ordinary parameters that JUCE's wrapper itself sends
// when a value changes on that thread are counted, not held against the module: JUCE 7
// updates its own controller's values only where it sends them.

#include "Vst3TestHost.h"
#include "tests/host/clap/X11TestWindow.h"
#include "tests/host/editor/ModuleEditorSupport.h"
#include "tests/support/gui/GuiHarness.h"

#include "core/VamorProcessor.h"
#include "core/presets/PresetStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

namespace
{
using vst3host::HandlerCall;
using vst3host::Vst3TestHost;
using Values = std::map<Steinberg::Vst::ParamID, double>;
namespace gui = vamor::test::gui;
namespace me = vamor::test::moduleeditor;

// The preset parameters' normalised values as a processor of our own holds them.
Values valuesOf (VamorProcessor& reference)
{
    Values values;
    for (auto* parameter : reference.getParameters())
        if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameter); p != nullptr && ! corvane::isSessionParameter (p->paramID))
            values[Vst3TestHost::idOf (p->paramID.toRawUTF8())] = p->getValue();
    return values;
}

Values programValues (int program)
{
    VamorProcessor reference;
    reference.platform->loadFactoryPreset (program, false);
    return valuesOf (reference);
}

bool holds (const Vst3TestHost& host, const Values& expected)
{
    for (const auto& [id, value] : expected)
        if (std::abs (host.valueOf (id) - value) > 1.0e-4)
            return false;
    return true;
}

// The module's own news (restarts, the dirty flag, the program parameter) came from the
// host's thread, and nothing at all after the host let the instance go. Prints the
// counts of every kind, so runs can be compared.
void expectOnlyFromTheHostsThread (const Vst3TestHost& host, const char* what)
{
    const auto all = host.calls();
    int fromHost = 0, editsElsewhere = 0;
    std::vector<HandlerCall> misplaced;
    for (const auto& call : all)
    {
        const bool edit = call.kind == HandlerCall::Kind::beginEdit || call.kind == HandlerCall::Kind::performEdit
                          || call.kind == HandlerCall::Kind::endEdit;
        if (call.fromHostThread && ! call.afterTerminate)
            ++fromHost;
        else if (edit && call.id != host.programId() && ! call.afterTerminate)
            ++editsElsewhere;
        else
            misplaced.push_back (call);
    }
    std::cout << "[handler calls] " << what << ": " << fromHost << " from the host's thread; elsewhere: "
              << editsElsewhere << " parameter edits sent by JUCE's wrapper, " << misplaced.size()
              << " of the module's own news or after the end" << std::endl;

    juce::String list;
    for (size_t i = 0; i < misplaced.size() && i < 12; ++i)
        list << "\n  " << vst3host::describe (misplaced[i]);
    EXPECT_TRUE (misplaced.empty()) << what << ": " << misplaced.size() << " of " << all.size() << " calls misplaced:" << list;
}

// The parameters whose value in `now` differs from `before` and that the host was
// told of neither by an edit nor with a block.
std::vector<Steinberg::Vst::ParamID> untold (const Vst3TestHost& host, const Values& before, const Values& now)
{
    const auto reported = host.reportedFromBlocks();
    const auto calls = host.calls();
    std::vector<Steinberg::Vst::ParamID> missing;
    for (const auto& [id, value] : now)
    {
        if (std::abs (value - before.at (id)) <= 1.0e-4)
            continue;
        const auto it = reported.find (id);
        const bool withBlock = it != reported.end() && std::abs (it->second - value) <= 1.0e-4;
        const bool byEdit = std::any_of (calls.begin(), calls.end(), [&] (const HandlerCall& call)
        {
            return call.kind == HandlerCall::Kind::performEdit && call.id == id && std::abs (call.value - value) <= 1.0e-4;
        });
        if (! withBlock && ! byEdit)
            missing.push_back (id);
    }
    return missing;
}

// The module's own state block with one binding; a component takes it as it is.
juce::MemoryBlock withMidiBinding (int cc, const char* parameterId)
{
    VamorProcessor reference;
    juce::ValueTree midi ("MIDI");
    midi.appendChild (juce::ValueTree ("CC").setProperty ("cc", cc, nullptr).setProperty ("param", parameterId, nullptr), nullptr);
    reference.platform->midiLearn().restoreFromState (midi);
    juce::MemoryBlock ours;
    reference.getStateInformation (ours);
    return ours;
}
} // namespace

TEST (Vst3HostThread, ProgramChanges)
{
    Vst3TestHost host;
    ASSERT_TRUE (host.isReady());
    const auto initial = programValues (0);

    for (const bool withAudio : { false, true })
    {
        SCOPED_TRACE (withAudio ? "while audio runs" : "without audio");
        if (withAudio)
        {
            host.startAudio();
            ASSERT_TRUE (host.pumpUntil (vamor::test::conditionDeadlineMs, [&] { return host.blocks() > 20; }));
        }

        for (const int program : { 3, 11, 1, 18, 6 })
        {
            const auto expected = programValues (program);
            host.selectProgram (program);
            ASSERT_TRUE (host.pumpUntil (vamor::test::conditionDeadlineMs, [&] { return holds (host, expected); })) << "program " << program;
            if (withAudio)
            {
                EXPECT_TRUE (host.pumpUntil (vamor::test::conditionDeadlineMs, [&] { return untold (host, initial, expected).empty(); }))
                    << "program " << program << ": " << untold (host, initial, expected).size() << " changes never reached the host";
            }
        }
    }

    expectOnlyFromTheHostsThread (host, "program changes");
}

// The restore's news would be queued behind the program change that follows it, so
// once that change has landed, whatever the restore sent has arrived.
TEST (Vst3HostThread, StateRestoresWhileAudioRuns)
{
    Vst3TestHost host;
    ASSERT_TRUE (host.isReady());
    host.startAudio();
    ASSERT_TRUE (host.pumpUntil (vamor::test::conditionDeadlineMs, [&] { return host.blocks() > 20; }));

    host.selectProgram (5);
    const auto five = programValues (5);
    ASSERT_TRUE (host.pumpUntil (vamor::test::conditionDeadlineMs, [&] { return holds (host, five); }));
    const auto saved = host.getState();

    for (const int program : { 2, 9, 14 })
    {
        host.selectProgram (program);
        const auto expected = programValues (program);
        ASSERT_TRUE (host.pumpUntil (vamor::test::conditionDeadlineMs, [&] { return holds (host, expected); }));

        host.setState (saved);
        EXPECT_TRUE (holds (host, five)) << "a restore applies at once";
        EXPECT_NEAR (host.valueOf (host.programId()) * (host.numPrograms() - 1), 5.0, 1.0e-6) << "the host reads the restored program";

        host.selectProgram (program + 1);
        const auto after = programValues (program + 1);
        ASSERT_TRUE (host.pumpUntil (vamor::test::conditionDeadlineMs, [&] { return holds (host, after); }));
    }

    expectOnlyFromTheHostsThread (host, "state restores");
}

// A host closing a project right after a change: nothing arrives from another
// thread, and nothing once the host let the instance go.
TEST (Vst3HostThread, TeardownRightAfterAChange)
{
    juce::MemoryBlock saved;
    {
        Vst3TestHost host;
        ASSERT_TRUE (host.isReady());
        host.selectProgram (7);
        const auto seven = programValues (7);
        ASSERT_TRUE (host.pumpUntil (vamor::test::conditionDeadlineMs, [&] { return holds (host, seven); }));
        saved = host.getState();
    }

    for (int round = 0; round < 6; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        Vst3TestHost host;
        ASSERT_TRUE (host.isReady());
        host.startAudio();
        ASSERT_TRUE (host.pumpUntil (vamor::test::conditionDeadlineMs, [&] { return host.blocks() > 8; }));
        host.selectProgram (1 + round);
        if (round % 2 == 0)
            host.setState (saved);
        host.terminate();
        expectOnlyFromTheHostsThread (host, "teardown right after a change");
    }
}

TEST (Vst3HostThread, MidiLearnedControllerMoves)
{
    Vst3TestHost host;
    ASSERT_TRUE (host.isReady());
    host.setState (withMidiBinding (7, "amount"));
    host.startAudio();
    ASSERT_TRUE (host.pumpUntil (vamor::test::conditionDeadlineMs, [&] { return host.blocks() > 20; }));

    const auto amount = Vst3TestHost::idOf ("amount");
    VamorProcessor reference;
    auto& range = reference.parameters.getParameter ("amount")->getNormalisableRange();
    for (const int value : { 127, 0, 64, 127 })
    {
        const double expected = range.convertTo0to1 (range.snapToLegalValue (range.convertFrom0to1 (value / 127.0f)));
        host.sendController (7, value);
        ASSERT_TRUE (host.pumpUntil (vamor::test::conditionDeadlineMs, [&] { return std::abs (host.valueOf (amount) - expected) < 1.0e-4; }))
            << "controller value " << value << ": amount at " << host.valueOf (amount);
    }

    expectOnlyFromTheHostsThread (host, "MIDI-learned controller");
}

// With the editor open the host's thread is JUCE's; a faded change clicked there
// completes after the window closed, on the module's own message thread, when
// JUCE 7 has taken that thread back.
TEST (Vst3HostThread, EditorChangesCompletingAfterTheWindowClosed)
{
    Vst3TestHost host;
    ASSERT_TRUE (host.isReady());
    host.startAudio();
    vamor::test::X11TestWindow parent (2000, 800);
    ASSERT_TRUE (parent.isValid());

    VamorProcessor reference;
    const auto next = reference.platform->browseOrder (1);
    ASSERT_TRUE (next.has_value());
    reference.platform->applyPreset (*next);
    const auto nextValues = valuesOf (reference);
    const auto fourValues = programValues (4);

    // The plug-in's pixels in the host's window (black before it draws).
    const auto pixelAt = [&] (juce::Point<float> at)
    {
        const auto shot = gui::captureNativeWindow (parent.getWindow(), { (int) at.x, (int) at.y, 1, 1 });
        return shot.isValid() ? shot.getPixelAt (0, 0).getARGB() : 0xff000000u;
    };
    const auto openAndShow = [&]
    {
        ASSERT_TRUE (host.openEditor (parent.getWindow()));
        ASSERT_TRUE (host.pumpUntil (vamor::test::conditionDeadlineMs, [&] { return me::showsThePanelPixel (gui::captureNativeWindow (parent.getWindow(), me::panelPixel())) && host.blocks() > 20; }));
    };

    const auto clickAndClose = [&] (juce::Point<float> key, const Values& landsAt, const char* what)
    {
        SCOPED_TRACE (what);
        openAndShow();
        const auto clickedAt = host.blocks();
        ASSERT_TRUE (gui::x11::fakeClick (juce::roundToInt (key.x), juce::roundToInt (key.y)));
        // As soon as the fader mutes the output the host closes the window.
        ASSERT_TRUE (host.pumpUntil (me::clickLandsMs, [&] { return host.quietAfter (clickedAt) || holds (host, landsAt); }));
        host.closeEditor();
        EXPECT_TRUE (host.pumpUntil (vamor::test::conditionDeadlineMs, [&] { return holds (host, landsAt); }));
    };

    const juce::Point<float> slotAKey { 811.0f, 19.5f }, slotBKey { 841.0f, 19.5f }, undoKey { 602.0f, 20.0f };

    clickAndClose (me::nextKeyCentre, nextValues, "preset step");

    // B starts as a copy of A; a program loaded there makes the way back to A a faded switch.
    openAndShow();
    const auto unlitB = pixelAt (slotBKey);
    ASSERT_TRUE (gui::x11::fakeClick (juce::roundToInt (slotBKey.x), juce::roundToInt (slotBKey.y)));
    ASSERT_TRUE (host.pumpUntil (vamor::test::conditionDeadlineMs, [&] { return pixelAt (slotBKey) != unlitB; })) << "the B key lights";
    host.selectProgram (4);
    ASSERT_TRUE (host.pumpUntil (vamor::test::conditionDeadlineMs, [&] { return holds (host, fourValues); }));
    host.closeEditor();

    clickAndClose (slotAKey, nextValues, "A/B switch");
    clickAndClose (undoKey, fourValues, "undo");

    // The program the plug-in chose while no editor was open reaches the host from
    // its own thread once the host's run loop drives the plug-in again.
    ASSERT_TRUE (host.openEditor (parent.getWindow()));
    EXPECT_TRUE (host.pumpUntil (vamor::test::conditionDeadlineMs, [&] { return std::abs (host.valueOf (host.programId()) * (host.numPrograms() - 1) - 4.0) < 1.0e-6; }))
        << "program parameter at " << host.valueOf (host.programId()) * (host.numPrograms() - 1);
    host.closeEditor();

    host.terminate();
    expectOnlyFromTheHostsThread (host, "editor changes");
    gui::x11::parkPointer();
}
