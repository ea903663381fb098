#include "kit/online/EditorLink.h"
#include "kit/online/UpdateTexts.h"

namespace kest::online
{
namespace
{
constexpr int retryIntervalMs = 250;
}

EditorLink::EditorLink() : EditorLink (UpdateChecker::instance()) {}

EditorLink::EditorLink (UpdateChecker& c) : checker (c)
{
    // A message still waiting belongs to the listeners that were there when it was sent.
    checker.dispatchPendingMessages();
    checker.addChangeListener (this);
}

EditorLink::~EditorLink()
{
    checker.removeChangeListener (this);
}

void EditorLink::opened()
{
    checker.checkIfDue();
    triggerAsyncUpdate();
}

void EditorLink::handleAsyncUpdate()
{
    if (checker.shouldShowCritical() && onUpdateAvailable)
        onUpdateAvailable (checker.info());
}

void EditorLink::checkNow()
{
    manualCheckPending = true;
    forcedChecksBeforeRequest = checker.forcedChecksFinished();

    // A busy slot (an automatic check, or another editor's) drops the request: try
    // again until a forced check has run for it.
    if (checker.checkNow())
        stopTimer();
    else
        startTimer (retryIntervalMs);
}

bool EditorLink::answered() const noexcept
{
    return checker.forcedChecksFinished() > forcedChecksBeforeRequest;
}

void EditorLink::timerCallback()
{
    // Once a forced check has ended its change message is on its way.
    if (! manualCheckPending || answered() || checker.checkNow())
        stopTimer();
}

void EditorLink::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &checker)
        return;

    if (onUpdateStateChanged)
        onUpdateStateChanged();

    const bool wasManual = manualCheckPending && answered();
    if (wasManual)
    {
        manualCheckPending = false;
        stopTimer();
    }

    if (! checker.shouldShowCritical())
    {
        if (! wasManual)
            return;

        const int state = checker.state;
        if (state != UpdateChecker::updateFound)
        {
            if (onStatusMessage)
                onStatusMessage (updateStatusText (state));
            return;
        }
    }

    if (onUpdateAvailable)
        onUpdateAvailable (checker.info());
}
} // namespace kest::online
