// State blocks from damaged or crafted projects: refused, nothing changes, no crash.

#include "StateSupport.h"

#include "core/ParameterIds.h"
#include "core/platform/StateCodec.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace statetest;
using platformtest::PreparedProcessor;

namespace
{
double threadCpuMs()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

std::string repeat (const std::string& s, int n)
{
    std::string out;
    out.reserve (s.size() * (size_t) n);
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

juce::MemoryBlock withLength (juce::MemoryBlock b, uint32_t length)
{
    auto* bytes = static_cast<unsigned char*> (b.getData());
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = (unsigned char) (length >> (8 * i));
    return b;
}

juce::MemoryBlock truncated (juce::MemoryBlock b, size_t size)
{
    b.setSize (size);
    return b;
}

// Found by fuzzing: a "PARAM" with an unknown "id" (kept through a save) holds a tag
// name with the overlong form C0 AD, which the framework would rewrite on each save.
const char* const overlongInUnknownParam =
    "VkMyIQoDAAA8P3htbCB2ZXJzaW9uPSIxLjAiIGVuY29kaW5nPSJVVEYtOCI/PiA8VkFNT1Igc3Rh"
    "dGVWZXJzaW9uPSIxIiBwcmVzZXROYW1lPSJSb29tIE51a2UiIHByZXNldEJhbms9ImZhY3Rvcnki"
    "IHVpU2l6ZT0iMS4yNSI+QVJBTSBpZD1QQVJBTSBpZD0iaGZkZXQiIHZhbHVlPSIwLjAiLz48UEFS"
    "QU0gaWQ9ImF1Km9nYWluIiB2YWx1ZT0iMS4wInVpU2l6ZT0iMS4yNSI+PFBBUkFNIGlkPSJtb2Rl"
    "IiB2YWx1ZT0iMi4wIi8+PFBBUkFNIGlkPSJhbW91bnQiIHZhbHVlPSIzLjAiLz48QVJBTSBpZD0i"
    "bW9kZSIgdmFsdWU9IjIuMCIvPjxQQVJBTSBpZD0iYW1vdW50IiB2YWx1ZT0iNi4wIi8+PFBBUkFN"
    "IGlkPSJyZWxlYXNlIiB2YWx1ZT0iMC4zMDAwMDAwNDE3MjMyNTI2Ii8+PFBBUkFNIGlkPSJtaXgi"
    "IHZhbHVlPSI1MC4wIi8+PFBBUkFNIGlkPVBBMCIvPjxQQVJBTSBpZD0ic2NocGYiIHZhbHVlPSIw"
    "LjAiLz48UMCtQU0gaWQ9ImxpbmsiIHZhbHVlPSIwLjAiLz48UEFSQU0gaWQ9InN0bW9kZSIgdmFs"
    "dWU9IjAuMCIvPjxQQVJBTSBpZD0icmFuZ2UiIHZhbHVlPSIzPjAiLz48UEFSQU0gaWQ9InNtYXJ0"
    "IiB2YWx1ZT0iMi4wIi8+PFBBUkFNIGlkPSJjb2xvdXIiIHZhbHVlPSIxLjAiLz48UEFSQU0gaWQ9"
    "ImJ5cGFzcyIgdmF1bGU9IjAuMCIvPjxQQVJBTSBpbD0iZGVsdGEiIHZhbHVlPSIwLjAiLz48UEFS"
    "QU0gaTpkPSJzY2xpc3RlbiIgdmFsdWU9IjAuMCIvPjxNSURJPjxDQyBjYz0iMSIgcGFyYW09Im1p"
    "eCIvPjxDQyBjYz0iNyIgcGFyYW09ImFtb3VudCIvPjwvTUlEST48L1ZBTU9SPg==";

juce::MemoryBlock fromBase64 (const char* text)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (juce::Base64::convertFromBase64 (out, text));
    return out.getMemoryBlock();
}

const std::string goodXml = stateXml (R"(presetName="Other" presetBank="user")", R"(<PARAM id="amount" value="9"/><MIDI/>)");
} // namespace

TEST (DamagedState, RefusedBlocksChangeNothing)
{
    const auto good = block (goodXml);
    const auto deep = repeat ("<a>", 100000) + repeat ("</a>", 100000);
    std::string manyAttributes = "<VAMOR";
    for (int i = 0; i < 96000; ++i)
        manyAttributes += " a" + std::to_string (i) + "=\"1\"";
    manyAttributes += "/>";

    struct Case
    {
        const char* what;
        juce::MemoryBlock data;
    };
    const Case cases[] = {
        { "empty", {} },
        { "shorter than a header and one byte", juce::MemoryBlock ("VC2!\x01\0\0\0", 8) },
        { "another magic", [&] { auto b = good; static_cast<char*> (b.getData())[3] = '?'; return b; }() },
        { "length 0", withLength (good, 0) },
        { "length with the top bit set", withLength (good, 0x80000000u | (uint32_t) goodXml.size()) },
        { "length beyond any state", withLength (good, 64u << 20) },
        { "length beyond the data", truncated (good, goodXml.size() / 2) },
        { "not XML", block ("VAMOR presetName=\"x\"") },
        { "unclosed root", block ("<VAMOR presetName=\"x\">") },
        { "cut inside the root's tag", block (R"(<VAMOR presetName="x" uiSize="1.5")") },
        { "cut after an attribute's name", block (R"(<VAMOR presetName="x" uiSize=)") },
        { "another root", block ("<OTHER presetName=\"x\"/>") },
        { "document type", block (R"(<!DOCTYPE VAMOR [<!ENTITY x "Other">]><VAMOR presetName="&x;"/>)") },
        { "deep nesting", block ("<VAMOR>" + deep + "</VAMOR>") },
        { "too many elements", block ("<VAMOR>" + repeat (R"(<PARAM id="x" value="1"/>)", 600) + "</VAMOR>") },
        { "too many attributes", block (manyAttributes) },
        { "text only", block ("\xef\xbb\xbf   ") },
        { "a processing instruction before text", block (R"(<VAMOR presetName="x"><?pi?>text</VAMOR>)") },
        { "an unknown entity", block (R"(<VAMOR presetName="x">&<a>&#x41;</VAMOR>)") },
        { "an unfinished character reference", block (R"(<VAMOR presetName="x">&#x41)") },
        { "a reference beyond Unicode", block (R"(<VAMOR presetName="&#xFFFFFFFF;"/>)") },
        { "a reference to a surrogate", block (R"(<VAMOR presetName="&#55296;"/>)") },
        { "an attribute twice", block (stateXml ("", R"(<PARAM id="future" id="amount" value="1"/>)")) },
        { "an attribute twice, once encoded", block (stateXml ("", R"(<PARAM id="future" base64:id="YW1vdW50" value="1"/>)")) },
        { "invalid UTF-8 at the end", block ("<VAMOR presetName=\"x\"/>\xf0\xff") },
        { "invalid UTF-8 inside", block ("<VAMOR presetName=\"\xc3\x28\"/>") },
        { "an overlong form", block ("<VAMOR presetName=\"\xc0\xae\"/>") },
        { "an encoded surrogate", block ("<VAMOR presetName=\"\xed\xa0\x80\"/>") },
        { "a code point above U+10FFFF", block ("<VAMOR presetName=\"\xf4\x90\x80\x80\"/>") },
        { "an overlong form in a tag inside an unknown PARAM", fromBase64 (overlongInUnknownParam) },
    };

    PreparedProcessor p;
    auto& platform = p.platform();
    platform.setCurrent ({ "Kept", corvane::PresetBank::file, 0 });
    platform.midiLearn().restoreFromState (juce::ValueTree::fromXml (R"(<MIDI><CC cc="7" param="amount"/></MIDI>)"));
    const auto before = save (platform);

    for (const auto& c : cases)
    {
        // Timed on this thread's own CPU clock: a busy machine that holds the
        // thread up does not count, a parser that takes a path without end does.
        const double start = threadCpuMs();
        restore (platform, c.data);
        EXPECT_LT (threadCpuMs() - start, 2000.0) << c.what;
        EXPECT_EQ (save (platform), before) << c.what;
        EXPECT_EQ (platform.currentName(), "Kept") << c.what;
    }
    platform.restoreState (nullptr, 100);
    EXPECT_EQ (save (platform), before);

    // The same table through the processor, as a host calls it.
    for (const auto& c : cases)
        p.processor.setStateInformation (c.data.getData(), (int) c.data.getSize());
    EXPECT_EQ (save (platform), before);

    restore (platform, good);
    EXPECT_EQ (platform.currentName(), "Other") << "the good block itself is accepted";
    restore (platform, block (R"(<VAMOR presetName="&#x41;&#66;&#x1F600;&amp;&lt;&gt;&quot;&apos;"/>)"));
    EXPECT_EQ (platform.currentName(), juce::String (juce::CharPointer_UTF8 ("AB\xf0\x9f\x98\x80&<>\"'"))) << "valid references are read";
}

// Like the framework's reader, the block is read up to its stated length or its end,
// whichever comes first, and needs no terminating zero.
TEST (DamagedState, ABlockWithoutTerminatorOrWithExtraBytesIsRead)
{
    auto extra = block (goodXml);
    extra.append ("\0junk", 5);
    const juce::MemoryBlock cases[] = { block (goodXml, false), extra };

    for (const auto& b : cases)
    {
        PreparedProcessor p;
        restore (p.platform(), b);
        EXPECT_EQ (p.platform().currentName(), "Other");
        EXPECT_FLOAT_EQ (p.param (corvane::ids::amount).convertFrom0to1 (p.param (corvane::ids::amount).getValue()), 9.0f);
    }
}

// The element limit keeps the parser's recursion small enough for a host thread
// with a small stack.
TEST (DamagedState, DeepestAcceptedNestingParsesOnASmallStack)
{
    // Opening and closing tags both count: 2 + 2 * 255 tags is the most accepted.
    const auto nested = [] (int depth) { return block ("<VAMOR>" + repeat ("<a>", depth) + repeat ("</a>", depth) + "</VAMOR>"); };
    const auto tooDeep = nested (256);
    EXPECT_EQ (corvane::StateCodec::readBlock (tooDeep.getData(), (int) tooDeep.getSize()), nullptr);

    const auto b = nested (255);
    bool parsed = false;

    struct Parser : juce::Thread
    {
        Parser (const juce::MemoryBlock& data, bool& result) : juce::Thread ("parser", 256 * 1024), b (data), ok (result) {}
        void run() override { ok = corvane::StateCodec::readBlock (b.getData(), (int) b.getSize()) != nullptr; }
        const juce::MemoryBlock& b;
        bool& ok;
    } parser (b, parsed);

    ASSERT_TRUE (parser.startThread());
    EXPECT_TRUE (parser.waitForThreadToExit (20000));
    EXPECT_TRUE (parsed);
}

// The strict check the CLAP layer asks before it restores a whole stream: the stated
// length must fit the block, and what passes is what a restore applies.
TEST (DamagedState, OnlyCompleteStateBlocksPassTheStrictCheck)
{
    const auto good = block (goodXml);
    const auto noTerminator = block (goodXml, false);

    struct Case
    {
        const char* what;
        juce::MemoryBlock data;
        bool complete;
    };
    const Case cases[] = {
        { "a saved state", good, true },
        { "without the terminating zero", noTerminator, true },
        { "root tag in another letter case", block (R"(<vamor presetName="x"/>)"), true },
        { "empty", {}, false },
        { "header only", truncated (good, 8), false },
        { "cut short", truncated (good, good.getSize() / 2), false },
        { "length beyond the data", withLength (good, (uint32_t) good.getSize()), false },
        { "length 0", withLength (good, 0), false },
        { "another root", block ("<OTHER presetName=\"x\"/>"), false },
        { "an overlong form", block ("<VAMOR presetName=\"\xc0\xae\"/>"), false },
        { "not XML", block ("VAMOR presetName=\"x\""), false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (corvane::StateCodec::isCompleteBlock (c.data.getData(), c.data.getSize()), c.complete) << c.what;

        PreparedProcessor p;
        restore (p.platform(), c.data);
        // The restore itself is as lenient as the framework's reader (a stated length beyond
        // the data reads what is there), so only this way round holds.
        EXPECT_TRUE (! c.complete || p.platform().currentName() != "Init") << c.what << ": a complete block is applied";
    }
}
