#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// File systems mounted for one test and unmounted with it: a small tmpfs (a full
// disk), and a pass-through that ignores letter case in names (an exFAT, FAT or
// NTFS drive). Mounting needs root, as CI has; where it cannot mount, `why`
// says so and the test skips saying that.
namespace vamor::test
{
class ScratchMount
{
public:
    // A tmpfs of that size at the folder (made if missing).
    static std::unique_ptr<ScratchMount> tmpfs (const juce::File& folder, int kilobytes, juce::String& why);

    // The folder shows `backing` through tests/support/fuse/caseless_fs.py.
    static std::unique_ptr<ScratchMount> caseless (const juce::File& backing, const juce::File& folder, juce::String& why);

    // Unmounts, and ends the pass-through's process.
    ~ScratchMount();

    const juce::File& getFolder() const noexcept { return folder; }

    // Fills the file system with 4096-byte files until a write fails, then
    // removes enough of them to leave `freeBlocks` blocks of 4096 bytes free.
    bool fill (int freeBlocks);

    static bool isMounted (const juce::File& folder);

private:
    explicit ScratchMount (juce::File mountedFolder) : folder (std::move (mountedFolder)) {}

    juce::File folder;
    std::unique_ptr<juce::ChildProcess> passThrough;
    juce::Array<juce::File> fillers;
};
} // namespace vamor::test
