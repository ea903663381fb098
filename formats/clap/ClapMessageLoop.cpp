/*
 * Drives JUCE's message dispatch from host callbacks. The constructor registers one periodic host
 * timer. On Linux/BSD, when the host supports descriptors, it also mirrors every descriptor JUCE's
 * event loop watches into the host. A timer tick dispatches queued messages, and a ready
 * descriptor runs JUCE's callback for it. As a JUCE listener, the loop re-syncs the mirrored set
 * whenever JUCE's descriptors change; the destructor unregisters whatever it registered.
 */
#include "formats/clap/ClapMessageLoop.h"

#include <algorithm>

#if JUCE_LINUX || JUCE_BSD
namespace juce
{
// JUCE's Linux message loop step (juce_linux_Messaging.cpp): runs the callbacks
// of every ready descriptor, or returns false when none is ready.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce
#endif

namespace vamor::clap
{
ClapMessageLoop::ClapMessageLoop (const clap_host_t& h) : host (h)
{
    if (host.get_extension == nullptr)
        return;

    // A host without timer support leaves timerId invalid, and hasTimer then reports false.
    timers = static_cast<const clap_host_timer_support_t*> (host.get_extension (&host, CLAP_EXT_TIMER_SUPPORT));
    if (timers != nullptr && timers->register_timer != nullptr)
    {
        clap_id id = CLAP_INVALID_ID;
        // The id is kept only when registration succeeds, so the destructor unregisters only a
        // timer the host accepted.
        if (timers->register_timer (&host, timerPeriodMs, &id))
            timerId = id;
    }

#if JUCE_LINUX || JUCE_BSD
    descriptors = static_cast<const clap_host_posix_fd_support_t*> (host.get_extension (&host, CLAP_EXT_POSIX_FD_SUPPORT));
    // Descriptor support counts only with both register and unregister, because the mirrored set
    // grows and shrinks over time.
    if (descriptors != nullptr && (descriptors->register_fd == nullptr || descriptors->unregister_fd == nullptr))
        descriptors = nullptr;
    if (descriptors != nullptr)
    {
        // Listening before the first sync means any later change to JUCE's descriptor set reaches
        // fdCallbacksChanged.
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
        syncDescriptors();
    }
#endif
}

ClapMessageLoop::~ClapMessageLoop()
{
#if JUCE_LINUX || JUCE_BSD
    if (descriptors != nullptr)
    {
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
        for (int fd : registeredFds)
            descriptors->unregister_fd (&host, fd);
        registeredFds.clear();
    }
#endif

    if (timerId != CLAP_INVALID_ID && timers->unregister_timer != nullptr)
        timers->unregister_timer (&host, timerId);
}

void ClapMessageLoop::onTimer (clap_id id)
{
    if (id == timerId)
        dispatchPending();
}

void ClapMessageLoop::onFd (int fd, clap_posix_fd_flags_t)
{
#if JUCE_LINUX || JUCE_BSD
    // Only descriptors this loop registered are forwarded to JUCE; any other descriptor the host
    // reports is ignored.
    if (std::find (registeredFds.begin(), registeredFds.end(), fd) != registeredFds.end())
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
#else
    juce::ignoreUnused (fd);
#endif
}

void ClapMessageLoop::dispatchPending()
{
#if JUCE_LINUX || JUCE_BSD
    // Bounded, so a flood of messages cannot hold the host's main thread.
    for (int i = 0; i < 256; ++i)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            break;
#endif
}

#if JUCE_LINUX || JUCE_BSD
void ClapMessageLoop::fdCallbacksChanged()
{
    syncDescriptors();
}
#endif

void ClapMessageLoop::syncDescriptors()
{
#if JUCE_LINUX || JUCE_BSD
    auto wanted = juce::LinuxEventLoopInternal::getRegisteredFds();
    std::sort (wanted.begin(), wanted.end());

    // First pass drops registered descriptors JUCE no longer watches; wanted is sorted so it can
    // be binary-searched here.
    for (auto it = registeredFds.begin(); it != registeredFds.end();)
    {
        if (! std::binary_search (wanted.begin(), wanted.end(), *it))
        {
            descriptors->unregister_fd (&host, *it);
            it = registeredFds.erase (it);
        }
        else
        {
            ++it;
        }
    }

    // Second pass registers the new ones for read and error readiness. A descriptor the host
    // refuses stays out of registeredFds, and the next sync tries it again.
    for (int fd : wanted)
        if (std::find (registeredFds.begin(), registeredFds.end(), fd) == registeredFds.end())
            if (descriptors->register_fd (&host, fd, CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR))
                registeredFds.push_back (fd);
#endif
}
} // namespace vamor::clap
