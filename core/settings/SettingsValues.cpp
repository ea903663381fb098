#include "core/settings/SettingsValues.h"
#include "core/settings/SettingsDocument.h"

namespace kest::settings
{
namespace
{
void run (const SettingsValues::Change& change, juce::StringPairArray& values)
{
    juce::PropertySet set (false);
    set.getAllProperties() = values;
    change (set);
    values = set.getAllProperties();
}
} // namespace

int SettingsValues::takeIn (juce::StringPairArray values)
{
    fileValues = std::move (values);
    return rebuild();
}

bool SettingsValues::add (Change change)
{
    if (replaying)
        return true;

    const auto addedBefore = lastAdded;
    auto values = shown;
    run (change, values);

    // Only a change that makes fitting values too large is refused: values that were
    // too large already (a file another program wrote) fail to save as they are.
    if (! fitsInFile (values) && fitsInFile (shown))
        return false;

    pending.push_back ({ ++lastAdded, std::make_shared<const Change> (std::move (change)) });

    // A change made inside this one came first and is shown already; this run's copy
    // of the values does not have it.
    if (lastAdded != addedBefore + 1)
        rebuild();
    else
        shown = std::move (values);
    return true;
}

int SettingsValues::written (juce::uint64 upTo, juce::StringPairArray values)
{
    pending.erase (std::remove_if (pending.begin(), pending.end(), [upTo] (const Pending& p) { return p.number <= upTo; }),
                   pending.end());
    return takeIn (std::move (values));
}

int SettingsValues::rebuild()
{
    const juce::ScopedValueSetter<bool> again (replaying, true);
    auto values = fileValues;
    for (const auto& p : pending)
        run (*p.change, values);

    if (fitsInFile (values) || ! fitsInFile (fileValues))
    {
        shown = std::move (values);
        return 0;
    }

    // Too large: one at a time, dropping each change that makes the values too large.
    int dropped = 0;
    values = fileValues;
    for (auto p = pending.begin(); p != pending.end();)
    {
        auto next = values;
        run (*p->change, next);
        if (fitsInFile (next))
        {
            values = std::move (next);
            ++p;
        }
        else
        {
            p = pending.erase (p);
            ++dropped;
        }
    }
    shown = std::move (values);
    return dropped;
}
} // namespace kest::settings
