// State blocks from damaged or crafted projects: refused, nothing changes, no crash.

#include "StateSupport.h"

#include "core/ParameterIds.h"
#include "core/platform/StateBlock.h"

#include <gtest/gtest.h>

using namespace statetest;
using platformtest::PreparedProcessor;

namespace
{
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
    };

    PreparedProcessor p;
    auto& platform = p.platform();
    platform.setCurrent ({ "Kept", corvane::PresetBank::file, 0 });
    platform.midiLearn().restoreFromState (juce::ValueTree::fromXml (R"(<MIDI><CC cc="7" param="amount"/></MIDI>)"));
    const auto before = save (platform);

    for (const auto& c : cases)
    {
        const double start = juce::Time::getMillisecondCounterHiRes();
        restore (platform, c.data);
        EXPECT_EQ (save (platform), before) << c.what;
        EXPECT_EQ (platform.currentName(), "Kept") << c.what;
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 2000.0) << c.what;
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
    EXPECT_EQ (corvane::readStateBlock (tooDeep.getData(), (int) tooDeep.getSize()), nullptr);

    const auto b = nested (255);
    bool parsed = false;

    struct Parser : juce::Thread
    {
        Parser (const juce::MemoryBlock& data, bool& result) : juce::Thread ("parser", 256 * 1024), b (data), ok (result) {}
        void run() override { ok = corvane::readStateBlock (b.getData(), (int) b.getSize()) != nullptr; }
        const juce::MemoryBlock& b;
        bool& ok;
    } parser (b, parsed);

    ASSERT_TRUE (parser.startThread());
    EXPECT_TRUE (parser.waitForThreadToExit (10000));
    EXPECT_TRUE (parsed);
}
