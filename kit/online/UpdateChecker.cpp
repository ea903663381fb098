#include "kit/online/UpdateChecker.h"
#include "kit/online/HttpFetch.h"
#include "kit/online/Jobs.h"
#include "kit/online/Log.h"
#include "kit/online/MakerWebAddress.h"
#include "kit/online/Product.h"
#include "kit/online/SettingsFile.h"
#include "kit/online/UpdateDocument.h"
#include "kit/online/Versions.h"

#include <juce_cryptography/juce_cryptography.h>

#include <memory>

namespace kest::online
{
namespace
{
constexpr int updateSlot = 0;
constexpr int fetchTimeoutMs = 5000;
constexpr int criticalClaimTimeoutMs = 3000;
constexpr juce::int64 dayMs = 24 * 60 * 60 * 1000;

// The key that records a critical version's alert. A plain version names the key
// itself, as it always has, so keys written before still count; any other text
// goes in as its SHA-256, so every version gets a key and none shapes its text.
juce::String criticalShownKey (const juce::String& version)
{
    const juce::String prefix (settings::keys::criticalShownPrefix);
    if (isPlainVersion (version))
        return prefix + version;
    return prefix + "sha256_" + juce::SHA256 (version.toUTF8()).toHexString();
}

// Inside the gate when the last check is less than a day ago. A time more than a day
// ahead cannot come from this clock's past checks, and would block checks for as long.
bool checkedRecently (juce::int64 now, juce::int64 last)
{
    return now - last < dayMs && last - now <= dayMs;
}
} // namespace

UpdateChecker::UpdateChecker()
    : fetch (httpFetch),
      publicKey (PublicKey::builtIn()),
      version (productVersion)
{
    // Made here, on the thread that makes the checker, and only copied by jobs later.
    const juce::WeakReference<UpdateChecker> madeNow (this);
}

UpdateChecker::~UpdateChecker() = default;

UpdateChecker& UpdateChecker::instance()
{
    static UpdateChecker checker;
    return checker;
}

void UpdateChecker::checkIfDue()
{
    if (getCheckForUpdates() && ! autoCheckStarted.exchange (true))
        startCheck (false);
}

bool UpdateChecker::checkNow()
{
    return startCheck (true);
}

bool UpdateChecker::startCheck (bool force)
{
    juce::WeakReference<UpdateChecker> self (this);
    return startJob (updateSlot, [this, self, force]
    {
        run (force);
        if (force)
            ++forcedChecksDone;

        juce::MessageManager::callAsync ([self]
        {
            if (auto* checker = self.get())
                checker->sendChangeMessage();
        });
    });
}

bool UpdateChecker::run (bool force)
{
    const auto now = juce::Time::currentTimeMillis();

    if (! force)
    {
        const auto last = settings::readText (settings::keys::lastUpdateCheck, settings::defaults::lastUpdateCheck).getLargeIntValue();
        if (checkedRecently (now, last))
            return isUpdateAvailable();
    }

    // Before the request, so that a failed request counts for the daily gate too.
    settings::write (settings::keys::lastUpdateCheck, juce::String (now));

    const auto text = fetch != nullptr ? fetch (updateUrl(), {}, fetchTimeoutMs) : juce::String();
    const auto document = parseSignedDocument (text, publicKey);
    if (! namesThisProduct (document))
    {
        log (text.isEmpty() ? "Update check failed: no answer" : "Update check failed: no signed update document for this product");
        state = checkFailed;
        return isUpdateAvailable();
    }

    auto found = readUpdateInfo (document);
    if (found.latest.length() > maxVersionLength)
    {
        log ("Update check failed: the advertised version is longer than " + juce::String (maxVersionLength) + " characters");
        state = checkFailed;
        return isUpdateAvailable();
    }

    const bool available = found.latest.isNotEmpty() && compareVersions (found.latest, version) > 0;
    log ("Update check: latest version " + found.latest + (available ? ", newer than " + version : ", up to date"));
    // Claimed here, on the job's thread: the claim waits for the other processes.
    const bool claimed = available && found.critical && claimCritical (found);
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (claimed)
            criticalClaimed = found.latest;
        latestInfo = available ? std::move (found) : UpdateInfo();
    }
    state = available ? updateFound : upToDate;
    return available;
}

UpdateInfo UpdateChecker::info() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return latestInfo;
}

bool UpdateChecker::isUpdateAvailable() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return latestInfo.latest.isNotEmpty();
}

bool UpdateChecker::claimCritical (const UpdateInfo& found)
{
    // Read and set in one change under the shared lock: of two instances asking at
    // once (two modules, two processes), only the first shows the alert. The change
    // runs again when it is written, so the answer is shared rather than captured.
    const auto key = criticalShownKey (found.latest);
    auto first = std::make_shared<std::atomic<bool>> (false);
    const bool recorded = settings::updateAndWait ([key, first] (juce::PropertySet& s)
    {
        first->store (! s.getBoolValue (key, settings::defaults::criticalShown));
        s.setValue (key, true);
    }, criticalClaimTimeoutMs);

    // Not in the file (yet): the other processes cannot know of this claim, and one of
    // them may show the alert too. Shown twice is better than a critical update missed.
    if (! recorded)
        log ("Update check: the critical version " + found.latest + " could not be recorded as announced yet");
    return first->load();
}

bool UpdateChecker::shouldShowCritical()
{
    // One copy: the flag and the version are those of the same check.
    const auto current = info();
    if (current.latest.isEmpty() || ! current.critical)
        return false;

    const std::lock_guard<std::mutex> lock (mutex);
    if (criticalClaimed != current.latest)
        return false;

    criticalClaimed.clear();
    return true;
}

juce::URL UpdateChecker::updateUrl() const
{
    const auto fallback = juce::String (makerWebAddress) + "/updates/vamor.json";
    return juce::URL (settings::readText (settings::keys::updateUrl, fallback));
}

bool getCheckForUpdates()
{
    return settings::readBool (settings::keys::checkForUpdates, settings::defaults::checkForUpdates);
}

void setCheckForUpdates (bool on)
{
    settings::write (settings::keys::checkForUpdates, on);
}
} // namespace kest::online
