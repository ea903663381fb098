/*
 * Maps the process-wide update checker onto the card's four codes. An available update is tested
 * first and carries the latest version.
 */
#include "kit/about/AboutInfo.h"
#include "kit/online/UpdateChecker.h"

namespace kest
{
AboutUpdate currentAboutUpdate()
{
    auto& checker = online::UpdateChecker::instance();
    if (checker.isUpdateAvailable())
        return { 2, checker.info().latest };

    switch (checker.state.load())
    {
        case online::UpdateChecker::upToDate:
        // updateFound reads as up to date whenever isUpdateAvailable is false.
        case online::UpdateChecker::updateFound:
            return { 1, {} };
        case online::UpdateChecker::checkFailed:
            return { 3, {} };
        default:
            return { 0, {} };
    }
}
} // namespace kest
