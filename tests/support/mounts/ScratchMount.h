#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// A file system mounted for one test and unmounted with it: a pass-through that
// ignores letter case in names (an exFAT, FAT or NTFS drive). Mounting needs
// root, as CI has; where it cannot mount, `why` says so and the test skips
// saying that. A full disk is ScopedTmpfs's.
namespace vamor::test
{
class ScratchMount
{
public:
    // The folder shows `backing` through tests/support/fuse/caseless_fs.py. With a
    // `renameBudget` file, renames work only while it holds a count above 0, and
    // each one lowers it (none: they always work); the test writes it.
    static std::unique_ptr<ScratchMount> caseless (const juce::File& backing, const juce::File& folder, juce::String& why,
                                                   const juce::File& renameBudget = {});

    // Unmounts, and ends the pass-through's process.
    ~ScratchMount();

    const juce::File& getFolder() const noexcept { return folder; }

    static bool isMounted (const juce::File& folder);

private:
    explicit ScratchMount (juce::File mountedFolder) : folder (std::move (mountedFolder)) {}

    juce::File folder;
    std::unique_ptr<juce::ChildProcess> passThrough;
};
} // namespace vamor::test
