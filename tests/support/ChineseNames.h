#pragma once

#include <juce_core/juce_core.h>

namespace vamor::test
{
// Favourites as a user with Chinese preset names has them: "U:" and `length` CJK
// ideographs each (three UTF-8 bytes apiece), every one different, one per line.
inline juce::String chineseFavourites (int count, int length)
{
    juce::StringArray lines;
    for (int i = 0; i < count; ++i)
    {
        juce::String name;
        for (int c = 0; c < length; ++c)
            name += juce::String::charToString ((juce::juce_wchar) (0x4e00 + (i * length + c) % 20000));
        lines.add ("U:" + name);
    }
    return lines.joinIntoString ("\n");
}
} // namespace vamor::test
