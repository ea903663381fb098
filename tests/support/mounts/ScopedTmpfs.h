#pragma once

#include <juce_core/juce_core.h>

// A small tmpfs mounted over a folder while the object lives, for disk-full cases
// on a real file system (mounting needs root, as CI has).
namespace vamor::test
{
class ScopedTmpfs
{
public:
    // Mounts sizeBytes of tmpfs over folder (created when missing).
    ScopedTmpfs (const juce::File& folder, size_t sizeBytes);
    ~ScopedTmpfs();

    bool isMounted() const noexcept { return mounted; }
    // Mounting is not allowed here (not root): the only reason to skip a test.
    bool notPermitted() const noexcept { return permissionDenied; }
    const juce::String& error() const noexcept { return failure; }

    juce::int64 freeBytes() const;

    // Fills the file system with a file of its own until exactly bytes are left free.
    bool leaveFree (juce::int64 bytes);

    // Takes that file away again: the room it took is free.
    bool removeFiller();

private:
    juce::File folder;
    bool mounted = false, permissionDenied = false;
    juce::String failure;

    JUCE_DECLARE_NON_COPYABLE (ScopedTmpfs)
};
} // namespace vamor::test
