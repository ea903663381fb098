#pragma once

#include <juce_core/juce_core.h>

namespace vamor::test
{
// A file where a folder should be: nothing can be made or written there (CI runs as
// root, so a folder that cannot be written is no failure; one that cannot be made
// is). The folder is kept aside and put back each time in one step, so that a writer
// trying again on its own cannot make the folder anew in between.
class FileInPlaceOfFolder
{
public:
    explicit FileInPlaceOfFolder (juce::File folder);
    ~FileInPlaceOfFolder() { putBack(); }

    bool isInPlace() const noexcept { return inPlace; }

    // True once the folder (or nothing, where there was none) is back.
    bool putBack();

private:
    const juce::File folder, aside;
    bool inPlace = false, hadFolder = false;

    JUCE_DECLARE_NON_COPYABLE (FileInPlaceOfFolder)
};
} // namespace vamor::test
