#pragma once

#include "formats/clap/abi/ClapExtensions.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

#include <vector>

namespace vamor::clap
{
// Runs JUCE's message loop on the host's main thread, where CLAP puts the GUI
// and every main-thread call. JUCE timers and posted messages arrive on the
// message queue's socket; a host timer (and, when the host watches descriptors,
// the descriptors themselves) gets them dispatched. Without either the plug-in's
// timers do not run; the host is then not a full CLAP GUI host. On Windows the
// host's own message pump already serves JUCE.
class ClapMessageLoop
#if JUCE_LINUX || JUCE_BSD
    : private juce::LinuxEventLoopInternal::Listener
#endif
{
public:
    // Call on the main thread after JUCE is initialised.
    explicit ClapMessageLoop (const clap_host_t& host);
    ~ClapMessageLoop();

    void onTimer (clap_id timerId);
    void onFd (int fd, clap_posix_fd_flags_t flags);

    bool hasTimer() const noexcept { return timerId != CLAP_INVALID_ID; }

    static constexpr uint32_t timerPeriodMs = 10;

private:
    void dispatchPending();
#if JUCE_LINUX || JUCE_BSD
    void fdCallbacksChanged() override;
#endif
    void syncDescriptors();

    const clap_host_t& host;
    const clap_host_timer_support_t* timers = nullptr;
    const clap_host_posix_fd_support_t* descriptors = nullptr;
    clap_id timerId = CLAP_INVALID_ID;
    std::vector<int> registeredFds;

    JUCE_DECLARE_NON_COPYABLE (ClapMessageLoop)
};
} // namespace vamor::clap
