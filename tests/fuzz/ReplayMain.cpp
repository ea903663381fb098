// Without libFuzzer: runs the target once on every file of the given folders.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <iostream>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

int main (int argc, char** argv)
{
    int inputs = 0;
    for (int i = 1; i < argc; ++i)
    {
        // Recurses into subfolders and takes every file; each file is one input, passed whole to
        // the target.
        for (const auto& entry : juce::RangedDirectoryIterator (juce::File (argv[i]), true, "*", juce::File::findFiles))
        {
            juce::MemoryBlock data;
            // A file that cannot be read ends the run with status 1, and later files are not
            // replayed.
            if (! entry.getFile().loadFileAsData (data))
                return 1;
            LLVMFuzzerTestOneInput (static_cast<const uint8_t*> (data.getData()), data.getSize());
            ++inputs;
        }
    }

    std::cout << inputs << " inputs replayed\n";
    // No inputs at all, whether from no folders or empty ones, also counts as a failure.
    return inputs > 0 ? 0 : 1;
}
