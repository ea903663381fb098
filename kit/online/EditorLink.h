#pragma once

#include "kit/online/UpdateChecker.h"
#include "kit/online/UpdateInfo.h"

#include <juce_events/juce_events.h>

#include <functional>

namespace kest::online
{
// One editor's view of the process-wide update checker: starts the automatic
// check when the editor opens, marks the checks the user asks for, and turns the
// checker's change messages into the three callbacks below. Message thread only.
class EditorLink : public juce::ChangeListener,
                   private juce::Timer,
                   private juce::AsyncUpdater
{
public:
    EditorLink();
    explicit EditorLink (UpdateChecker& checker); // tests use their own checker
    ~EditorLink() override;

    // After the editor is built: the automatic check, when due; and, a moment later,
    // a critical update's alert that this process claimed while no window was open to
    // show it (its window closed during the check).
    void opened();

    // A check the user asked for; its result comes back through onStatusMessage or
    // onUpdateAvailable. A request that finds a check already running is answered by
    // the first forced check that ends after it, started here once the slot is free.
    void checkNow();

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    std::function<void()> onUpdateStateChanged;
    std::function<void (const UpdateInfo&)> onUpdateAvailable;
    std::function<void (const juce::String&)> onStatusMessage;

private:
    void timerCallback() override;
    void handleAsyncUpdate() override;
    bool answered() const noexcept;

    UpdateChecker& checker;
    bool manualCheckPending = false;
    int forcedChecksBeforeRequest = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorLink)
};
} // namespace kest::online
