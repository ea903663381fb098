/*
 * Turns the update checker's results into the texts the interface shows: the status line after a
 * manual check, the alert body built from an UpdateInfo, and the top bar's badge, either from
 * given values or from the process-wide checker.
 */
#include "kit/online/UpdateTexts.h"
#include "kit/online/Product.h"
#include "kit/online/UpdateChecker.h"

namespace kest::online
{
juce::String updateStatusText (int state)
{
    // Only upToDate gets the version text and updateFound gets empty text; noResult, checkFailed
    // and any other value fall through to the failure message.
    if (state == UpdateChecker::upToDate)
        return juce::String ("You're up to date: ") + productName + " " + productVersion + " is the latest version.";
    if (state == UpdateChecker::updateFound)
        return {};
    return "Could not check for updates. Check the connection and try again later.";
}

juce::String updateAlertText (const UpdateInfo& info)
{
    auto text = juce::String (productName) + " " + info.latest;
    if (info.released.isNotEmpty())
        text << " (" << info.released << ")";
    text << " is available.";

    for (const auto& note : info.notes)
        text << "\n" << juce::String (juce::CharPointer_UTF8 ("\xc2\xb7 ")) << note;
    return text;
}

juce::String updateBadgeText (bool updateAvailable, const juce::String& latest)
{
    // The badge stays empty when the flag is set but no version is known.
    return updateAvailable && latest.isNotEmpty() ? "UPDATE " + latest : juce::String();
}

juce::String updateBadgeText()
{
    auto& checker = UpdateChecker::instance();
    return updateBadgeText (checker.isUpdateAvailable(), checker.info().latest);
}
} // namespace kest::online
