/*
 * Helpers shared by the online tests: one runs the message loop until a condition holds or a fixed
 * deadline passes, another runs it for a set time, and a third resets the update-check settings.
 * Loading this file also clears the proxy variables from the environment once, before any test
 * runs.
 */
#include "OnlineTestSupport.h"
#include "kit/online/SettingsFile.h"
#include "tests/support/JuceTestEnvironment.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/http/LoopbackHttpServer.h"

namespace onlinetest
{
namespace
{
// No test here may reach a proxy: only 127.0.0.1 is ever contacted.
const bool proxiesCleared = []
{
    vamor::test::LoopbackHttpServer::clearProxyEnvironment();
    return true;
}();
} // namespace

bool pumpUntil (const std::function<bool()>& done)
{
    return vamor::test::pumpMessages (vamor::test::conditionDeadlineMs, done);
}

void pumpFor (int milliseconds)
{
    // The condition never holds, so the loop always runs the full time.
    vamor::test::pumpMessages (milliseconds, [] { return false; });
}

void clearUpdateSettings()
{
    namespace keys = kest::settings::keys;
    kest::settings::update ([] (juce::PropertySet& s)
    {
        const auto allKeys = s.getAllProperties().getAllKeys(); // a copy: removing changes the original
        for (const auto& key : allKeys)
            if (key.startsWith (keys::criticalShownPrefix))
                s.removeValue (key);
        for (const auto* key : { keys::lastUpdateCheck, keys::updateUrl, keys::checkForUpdates })
            s.removeValue (key);
    });
}
} // namespace onlinetest
