#pragma once

#include <juce_core/juce_core.h>

#include <fstream>
#include <string>

namespace vamor::test
{
// How many threads of this process carry `name`, as the system shows them (a
// thread names itself once it runs; at most 15 bytes of a name are kept).
inline int threadsNamed (const juce::String& name)
{
    int count = 0;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        std::ifstream comm (task.getChildFile ("comm").getFullPathName().toStdString());
        std::string line;
        if (std::getline (comm, line) && line == name.toStdString())
            ++count;
    }
    return count;
}
} // namespace vamor::test
