// The plug-in state that hosts keep in their projects. The same bytes are the
// state of the CLAP module (getStateInformation / setStateInformation there go
// through this path too); the cross-module test loads both built modules.

#include "StateSupport.h"

#include "core/ParameterIds.h"
#include "core/presets/FactoryPresets.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace statetest;
using platformtest::PreparedProcessor;
using Bank = corvane::PresetBank;
namespace ids = corvane::ids;

namespace
{
// Replaces the platform's MIDI-learn bindings with those in the given XML text, in the same MIDI
// element form that a saved state carries.
void bind (corvane::Platform& platform, const char* midiXml)
{
    platform.midiLearn().restoreFromState (juce::ValueTree::fromXml (midiXml));
}
} // namespace

TEST (PluginState, KnownStateGivesExactBytes)
{
    PreparedProcessor p;
    auto& platform = p.platform();
    platform.setCurrent ({ "Room Nuke", Bank::factory, 0 });
    platform.setUiScale (1.25f);
    bind (platform, R"(<MIDI><CC cc="7" param="amount"/><CC cc="1" param="mix"/></MIDI>)");
    setPlain (p, ids::amount, 6.0f);
    setPlain (p, ids::mode, 2.0f);

    // The bindings are given as cc 7 then cc 1 but are written in rising controller order. The
    // parameters appear in a fixed order that is not alphabetical. So this text pins the order as
    // well as the number formatting.
    const std::string xml =
        R"(<?xml version="1.0" encoding="UTF-8"?> <VAMOR stateVersion="1" presetName="Room Nuke" presetBank="factory" uiSize="1.25">)"
        R"(<PARAM id="mode" value="2.0"/><PARAM id="amount" value="6.0"/><PARAM id="release" value="0.3000000417232513"/>)"
        R"(<PARAM id="mix" value="50.0"/><PARAM id="output" value="-4.0"/><PARAM id="attack" value="0.0"/>)"
        R"(<PARAM id="hfdet" value="0.0"/><PARAM id="autogain" value="1.0"/><PARAM id="extsc" value="0.0"/>)"
        R"(<PARAM id="schpf" value="0.0"/><PARAM id="link" value="0.0"/><PARAM id="stmode" value="0.0"/>)"
        R"(<PARAM id="range" value="3.0"/><PARAM id="smart" value="1.0"/><PARAM id="colour" value="1.0"/>)"
        R"(<PARAM id="bypass" value="0.0"/><PARAM id="delta" value="0.0"/><PARAM id="sclisten" value="0.0"/>)"
        R"(<MIDI><CC cc="1" param="mix"/><CC cc="7" param="amount"/></MIDI></VAMOR>)";

    const auto saved = save (platform);
    EXPECT_EQ (saved, block (xml));
    EXPECT_EQ (textOf (saved).toStdString(), xml);

    const auto* bytes = static_cast<const unsigned char*> (saved.getData());
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    // Bytes 4 to 7 hold the text's length, least significant byte first, which is the layout that
    // block() produces with writeInt.
    EXPECT_EQ (bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (bytes[7] << 24), (int) xml.size());
    // After the text comes one zero byte, so the block is 4 + 4 + text length + 1 bytes long;
    // textOf relies on this when it strips 9 bytes.
    EXPECT_EQ (bytes[saved.getSize() - 1], 0);

    EXPECT_EQ (save (platform), saved) << "a second save without change gives the same bytes";
}

TEST (PluginState, FreshStateRoundTrips)
{
    PreparedProcessor p;
    const auto saved = save (p.platform());
    // An untouched scale writes no uiSize attribute, and having no bindings still writes an empty
    // MIDI element.
    EXPECT_FALSE (textOf (saved).contains ("uiSize"));
    EXPECT_TRUE (textOf (saved).contains ("<MIDI/>"));

    PreparedProcessor q;
    // q is moved off its default first, so the equality below shows that the restore set amount,
    // not that both processors simply started out equal.
    setPlain (q, ids::amount, 9.0f);
    restore (q.platform(), saved);
    EXPECT_EQ (valuesOf (q.processor), valuesOf (p.processor));
    // describe joins name, bank and slot with slashes. A fresh processor is on Init in the factory
    // bank, slot 0.
    EXPECT_EQ (describe (q.platform().currentIdentity()), "Init/factory/0");
    EXPECT_EQ (save (q.platform()), saved);
}

TEST (PluginState, RoundTripOfEveryValueTheIdentityScaleAndBindings)
{
    PreparedProcessor p;
    auto& platform = p.platform();
    // A legal non-default plain value for every parameter, session ones included.
    const std::pair<const char*, float> values[] = {
        { ids::mode, 1.0f },   { ids::amount, 7.25f }, { ids::release, 0.9f }, { ids::mix, 33.0f },
        { ids::output, 4.5f }, { ids::attack, 1.0f },  { ids::hfdet, 1.0f },   { ids::autogain, 0.0f },
        { ids::extsc, 1.0f },  { ids::schpf, 4.0f },   { ids::link, 3.0f },    { ids::stmode, 2.0f },
        { ids::range, 1.0f },  { ids::smart, 0.0f },   { ids::colour, 0.0f },  { ids::bypass, 1.0f },
        { ids::delta, 1.0f },  { ids::sclisten, 1.0f },
    };
    // Ties the table to ids::numParameters, so a new parameter stops this test from compiling
    // until it is given a value here.
    static_assert (std::size (values) == ids::numParameters);
    for (const auto& [id, v] : values)
    {
        setPlain (p, id, v);
        // Every value must differ from its default; otherwise a restore that only reset to
        // defaults could still pass the equality below.
        ASSERT_NE (p.param (id).getValue(), p.param (id).getDefaultValue()) << id;
    }
    // The saved identity names slot 1, but the restored identity is checked for slot 0.
    platform.setCurrent ({ "Bass Shaper", Bank::user, 1 });
    platform.setUiScale (1.5f);
    bind (platform, R"(<MIDI><CC cc="3" param="release"/><CC cc="119" param="sclisten"/></MIDI>)");
    const auto saved = save (platform);

    PreparedProcessor q;
    restore (q.platform(), saved);
    EXPECT_EQ (valuesOf (q.processor), valuesOf (p.processor));
    EXPECT_EQ (describe (q.platform().currentIdentity()), "Bass Shaper/user/0") << "a restore selects slot A";
    EXPECT_FLOAT_EQ (q.platform().uiScale(), 1.5f);
    EXPECT_EQ (q.platform().midiLearn().mappings(), platform.midiLearn().mappings());
    EXPECT_EQ (q.platform().currentProgram(), 0);

    // Two saves of the restored state must match, so nothing carried over from the read changes
    // between writes.
    EXPECT_EQ (save (q.platform()), save (q.platform()));
}

// A newer version's parameter, with whatever text and children it has, is written
// back as it was read, however often the state goes round.
TEST (PluginState, AnUnknownParameterWithTextBeyondAsciiSurvivesRoundTrips)
{
    PreparedProcessor p;
    auto& platform = p.platform();
    // The unknown parameter's id, its note attribute and its child all hold multi-byte UTF-8, so
    // one round trip covers unknown markup and non-ASCII text together.
    const std::string future = "<PARAM id=\"r\xc3\xa4um\" value=\"0.5\" note=\"\xe2\x86\x92 \xf0\x9f\x98\x80\">"
                               "<KEY a=\"\xef\xbf\xbd\"/></PARAM>";
    // The block is built by hand with block() and stateXml(), header, length and trailing zero
    // included, as a host would hand it back.
    restore (platform, block (stateXml (R"(presetName="Next")", future + "<MIDI/>")));
    ASSERT_EQ (platform.currentName(), "Next") << "the block is accepted";

    // The writer gives every character beyond ASCII as a character reference.
    const auto first = save (platform);
    EXPECT_TRUE (textOf (first).contains (R"(<PARAM id="r&#228;um" value="0.5" note="&#8594; &#128512;"><KEY a="&#65533;"/></PARAM>)"))
        << textOf (first);
    // Restoring the written text and saving again must give the same bytes, so the character
    // references read back as the same characters and are not escaped a second time.
    restore (platform, first);
    EXPECT_EQ (save (platform), first);
}

TEST (PluginState, RestoreCleansValuesAndWritesHostTextBack)
{
    PreparedProcessor p;
    auto& platform = p.platform();
    setPlain (p, ids::mix, 20.0f);
    setPlain (p, ids::output, 3.0f);
    // Each PARAM meets one rule: a value above the range, an overlong decimal, NaN, a value beyond
    // float, a value below the range, and an id that no parameter has.
    restore (platform, block (stateXml (R"(presetName="Odd" presetBank="User")",
                                        R"(<PARAM id="amount" value="12"/>)"
                                        R"(<PARAM id="release" value="1.30000001"/>)"
                                        R"(<PARAM id="mix" value="nan"/>)"
                                        R"(<PARAM id="output" value="1e39"/>)"
                                        R"(<PARAM id="mode" value="-3"/>)"
                                        R"(<PARAM id="future" value="0.123456789"/>)"
                                        R"(<MIDI/>)")));

    // amount's range ends at 10, so the stored 12 is clamped, and the next save writes the clamped
    // value rather than the host's text.
    EXPECT_FLOAT_EQ (plainOf (p, ids::amount), 10.0f) << "clamped to the range end";
    EXPECT_EQ (savedValueText (platform, ids::amount), "10.0");
    EXPECT_EQ (plainOf (p, ids::mode), 0.0f) << "clamped to the range start";

    // The host's text for release parses to about 1.3, and that text is kept for the next save as
    // long as the value is unchanged.
    EXPECT_NEAR (plainOf (p, ids::release), 1.3f, 1e-5f);
    EXPECT_EQ (savedValueText (platform, ids::release), "1.30000001") << "the host's own text";

    // Values that are not finite or overflow a float leave the parameter as it was before the
    // restore: 20 and 3, from the setPlain calls above.
    EXPECT_FLOAT_EQ (plainOf (p, ids::mix), 20.0f) << "not finite: kept";
    EXPECT_FLOAT_EQ (plainOf (p, ids::output), 3.0f) << "beyond float: kept";
    EXPECT_EQ (savedValueText (platform, "future"), "0.123456789") << "an unknown parameter survives";

    EXPECT_EQ (describe (platform.currentIdentity()), "Odd/factory/0") << "\"User\" is no bank name";

    // Once the knob moves, the text follows the new value.
    setPlain (p, ids::release, 0.5f);
    // The kept text belongs to the value it was read for; once the value changes, the writer
    // formats the new value itself.
    EXPECT_NE (savedValueText (platform, ids::release), "1.30000001");
}

TEST (PluginState, MissingPartsHaveDefaults)
{
    PreparedProcessor p;
    auto& platform = p.platform();
    platform.setUiScale (1.75f);
    platform.setCurrent ({ "Something", Bank::file, 0 });
    bind (platform, R"(<MIDI><CC cc="7" param="amount"/></MIDI>)");
    setPlain (p, ids::amount, 4.0f);
    const auto before = valuesOf (p.processor);

    // No name, no bank, a zero scale, no MIDI, no PARAM: values stay, bindings go.
    restore (platform, block (R"(<vamor uiSize="0"/>)"));
    // Missing name and bank give Init in the factory bank, even though the identity before named a
    // file preset.
    EXPECT_EQ (describe (platform.currentIdentity()), "Init/factory/0");
    // A uiSize of 0 is refused, so the 1.75 set above stays.
    EXPECT_FLOAT_EQ (platform.uiScale(), 1.75f);
    EXPECT_TRUE (platform.midiLearn().mappings().empty());
    EXPECT_EQ (valuesOf (p.processor), before);

    // A stored factory name sets the host program.
    restore (platform, block (R"(<VAMOR presetName="Room Nuke" presetBank="factory" uiSize="9"/>)"));
    EXPECT_EQ (platform.currentProgram(), corvane::factoryPresetIndex ("Room Nuke"));
    // A uiSize of 9 is clamped to 2.0, while 0 was ignored: a scale that is too large is clamped,
    // and zero keeps the old scale.
    EXPECT_FLOAT_EQ (platform.uiScale(), 2.0f);
}

TEST (PluginState, OverlongNumbersReadAsTheirLimits)
{
    PreparedProcessor p;
    auto& platform = p.platform();
    setPlain (p, ids::mix, 20.0f);
    platform.setUiScale (1.0f);
    // 1e-99999999999 reads as zero, which the scale refuses. 5e-99999999999 reads as 0, inside
    // amount's range, so it is set. 1e99999999999 reads as infinity and is refused. The
    // controllers are 2^32 + 7 and -2^32 + 7; each saturates to an int limit that is no valid
    // controller, instead of wrapping to controller 7.
    restore (platform, block (stateXml (R"(uiSize="1e-99999999999")",
                                        R"(<PARAM id="mix" value="1e99999999999"/><PARAM id="amount" value="5e-99999999999"/>)"
                                        R"(<MIDI><CC cc="4294967303" param="amount"/><CC cc="-4294967289" param="mix"/></MIDI>)")));
    EXPECT_FLOAT_EQ (plainOf (p, ids::mix), 20.0f) << "infinite: kept";
    EXPECT_EQ (plainOf (p, ids::amount), 0.0f);
    EXPECT_FLOAT_EQ (platform.uiScale(), 1.0f) << "zero: kept";
    EXPECT_TRUE (platform.midiLearn().mappings().empty()) << "no controller number wraps into range";
}

TEST (PluginState, RepeatedEntriesCannotSmuggleAValuePastTheCleanUp)
{
    PreparedProcessor p;
    // amount is given twice, first as a legal 2 and then as NaN, and an element that is not PARAM
    // carries mix = inf. Reading 2 shows the NaN entry did not override the legal one, and the
    // loop shows that no value became non-finite.
    restore (p.platform(), block (stateXml ("", R"(<PARAM id="amount" value="2"/><PARAM id="amount" value="nan"/>)"
                                                R"(<OTHER id="mix" value="inf"/>)")));
    EXPECT_FLOAT_EQ (plainOf (p, ids::amount), 2.0f);
    for (const auto& [id, v] : valuesOf (p.processor))
        EXPECT_TRUE (std::isfinite (v)) << id;
}

TEST (PluginState, RestoreClearsUndoSlotsAndTheQueue)
{
    PreparedProcessor p;
    auto& platform = p.platform();
    // The state is taken before anything changes, so it holds Init in slot A with no undo history.
    const auto state = save (platform);

    // Loading a preset and then switching slots gives undo something to go back to.
    platform.loadFactoryPresetByName ("Room Nuke");
    platform.selectSlot (1);
    ASSERT_TRUE (platform.canUndo());

    // A faded load waiting for silence is dropped: the restored values win.
    p.block (512);
    // With false, the load stays pending, as the assertion checks, instead of being applied at
    // once.
    platform.loadFactoryPreset (5, false);
    ASSERT_TRUE (platform.isSwitchPending());
    restore (platform, state);
    EXPECT_FALSE (platform.isSwitchPending());
    EXPECT_FALSE (platform.canUndo());
    EXPECT_EQ (describe (platform.currentIdentity()), "Init/factory/0");
    // A further audio block and a timer tick would have finished the dropped load; the name
    // staying Init shows it was really discarded.
    p.block (512);
    platform.timerCallback();
    EXPECT_EQ (platform.currentName(), "Init");
    EXPECT_EQ (save (platform), state);

    // Both slots are empty: the switch to B copies A, no fade.
    platform.selectSlot (1);
    // The fader is asked for slot 1 directly.
    EXPECT_EQ (platform.fader().requested(), 1);
    EXPECT_EQ (describe (platform.currentIdentity()), "Init/factory/1");
}

TEST (PluginState, RestoreFromAHostThreadSetsValuesAndIdentity)
{
    PreparedProcessor p;
    PreparedProcessor source;
    setPlain (source, ids::amount, 8.5f);
    source.platform().setCurrent ({ "Saved", Bank::user, 0 });
    const auto state = save (source.platform());

    // setStateInformation runs on a thread other than the test's, as a host may call it. The
    // checks come right after the join without pumping messages, so values and name are already
    // set when the call returns.
    std::thread host ([&] { p.processor.setStateInformation (state.getData(), (int) state.getSize()); });
    host.join();
    EXPECT_FLOAT_EQ (plainOf (p, ids::amount), 8.5f);
    EXPECT_EQ (p.platform().currentName(), "Saved");

    juce::MemoryBlock viaProcessor;
    p.processor.getStateInformation (viaProcessor);
    // The processor's own getStateInformation gives the same bytes as the source platform's
    // saveState, so both entry points write one format.
    EXPECT_EQ (viaProcessor, state);
}

// The news of a restore reaches the host's listeners from the message thread, once,
// never from the host's own thread (where a VST3 wrapper would queue it to JUCE's
// message thread, which under JUCE 7 on Linux is the module's own without an editor).
TEST (PluginState, RestoreFromAHostThreadTellsListenersOnTheMessageThread)
{
    struct ProgramNews : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            // Only program-change news is counted, split by whether it arrives on the message
            // thread.
            if (details.programChanged)
                ++(juce::MessageManager::existsAndIsCurrentThread() ? onMessageThread : elsewhere);
        }
        // These are atomic because a count may be raised on the host thread while the test thread
        // reads it.
        std::atomic<int> onMessageThread { 0 }, elsewhere { 0 };
    } news;

    PreparedProcessor p;
    PreparedProcessor source;
    source.platform().setCurrent ({ "Room Nuke", Bank::factory, 0 });
    const auto state = save (source.platform());
    p.processor.addListener (&news);

    std::thread host ([&] { p.processor.setStateInformation (state.getData(), (int) state.getSize()); });
    host.join();
    // Right after the join, no news has come from the host thread; the one notice is still waiting
    // in the message queue.
    EXPECT_EQ (news.elsewhere.load(), 0);
    EXPECT_TRUE (platformtest::pumpMessages (vamor::test::conditionDeadlineMs, [&] { return news.onMessageThread.load() > 0; }));
    EXPECT_EQ (news.onMessageThread.load(), 1);
    // The restored factory name also moves the host-visible program to that preset's index.
    EXPECT_EQ (p.processor.getCurrentProgram(), corvane::factoryPresetIndex ("Room Nuke"));

    p.processor.removeListener (&news);
}

TEST (PluginState, RestoreCancelsAWaitingHostProgramChange)
{
    PreparedProcessor p;
    const auto state = save (p.platform());
    // A program change from a host thread is left waiting for the message thread. The restore that
    // follows must cancel it, so after the queue is dispatched the program is still 0 and the name
    // still Init.
    std::thread host ([&] { p.processor.setCurrentProgram (4); });
    host.join();
    restore (p.platform(), state);
    vamor::test::dispatchPendingMessages();
    EXPECT_EQ (p.processor.getCurrentProgram(), 0);
    EXPECT_EQ (p.platform().currentName(), "Init");
}
