#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <vector>

namespace kest::settings
{
// The settings as one copy of the code sees them: the values last read from the file,
// and the changes made here since that the file does not have yet, kept as the changes
// themselves so that they can run again on whatever the file holds when they are
// written (another instance's changes made meanwhile survive). What is shown is the
// file's values with those changes run on them.
//
// A change that would make the settings too large for the file is not kept: the
// file must always read back, and one such change must not hold up the others.
//
// Not thread-safe: the store guards it.
class SettingsValues
{
public:
    // Runs on the values; again on the values read from the file when it is written
    // (on another thread, perhaps more than once). It owns what it uses and waits for
    // nothing; only its first run may change the settings itself.
    using Change = std::function<void (juce::PropertySet&)>;

    // The file's values, read again: the changes not yet written run on them. Returns
    // how many of those changes no longer fit and were dropped.
    int takeIn (juce::StringPairArray fileValues);

    // A change made now: it holds at once. False when it would make the settings too
    // large: it is dropped, and the values stay as they were. A change made by a
    // change's later run (while the changes run again) is ignored: its first run kept it.
    bool add (Change change);

    // Written up to and including change number upTo, giving the file these values.
    // Returns how many of the changes left no longer fit and were dropped.
    int written (juce::uint64 upTo, juce::StringPairArray fileValues);

    // In a forked child: the parent writes the changes it made itself. What they show
    // stays until the file is read again.
    void forgetPending() { pending.clear(); }

    const juce::StringPairArray& current() const noexcept { return shown; }
    const juce::StringPairArray& file() const noexcept { return fileValues; }
    bool hasPending() const noexcept { return ! pending.empty(); }
    // While the changes run again: a change they make is not a new one.
    bool isReplaying() const noexcept { return replaying; }
    // The number of the last change made so far (0 before any).
    juce::uint64 lastNumber() const noexcept { return lastAdded; }

private:
    struct Pending
    {
        juce::uint64 number = 0;
        std::shared_ptr<const Change> change;
    };

    int rebuild();

    juce::StringPairArray fileValues { false }; // key names are case-sensitive
    juce::StringPairArray shown { false };
    std::vector<Pending> pending;
    juce::uint64 lastAdded = 0;
    bool replaying = false;
};
} // namespace kest::settings
