#pragma once

#include "tests/support/PlatformTestSupport.h"

#include <map>
#include <string>

namespace statetest
{
using platformtest::describe;
using platformtest::plainOf;
using platformtest::setPlain;

inline std::map<juce::String, float> valuesOf (VamorProcessor& processor)
{
    return platformtest::normalisedValues (processor);
}

// A state block around the given XML text: "VC2!", the length, the text, a zero.
inline juce::MemoryBlock block (const std::string& xml, bool terminator = true)
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt ((int) xml.size());
    out.write (xml.data(), xml.size());
    if (terminator)
        out.writeByte (0);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock save (corvane::Platform& platform)
{
    juce::MemoryBlock b;
    platform.saveState (b);
    return b;
}

inline void restore (corvane::Platform& platform, const juce::MemoryBlock& b)
{
    platform.restoreState (b.getData(), (int) b.getSize());
}

// The XML text of a saved block.
inline juce::String textOf (const juce::MemoryBlock& b)
{
    return b.getSize() > 9 ? juce::String::fromUTF8 (static_cast<const char*> (b.getData()) + 8, (int) b.getSize() - 9)
                           : juce::String();
}

// The "value" text written for one parameter.
inline juce::String savedValueText (corvane::Platform& platform, const char* id)
{
    const auto xml = juce::parseXML (textOf (save (platform)));
    if (xml == nullptr)
        return "<no xml>";
    for (auto* e : xml->getChildWithTagNameIterator ("PARAM"))
        if (e->getStringAttribute ("id") == id)
            return e->getStringAttribute ("value");
    return "<none>";
}

// A state in the saved form with the given root attributes and children.
inline std::string stateXml (const std::string& rootAttributes, const std::string& children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VAMOR stateVersion=\"1\" " + rootAttributes + ">" + children
         + "</VAMOR>";
}
} // namespace statetest
