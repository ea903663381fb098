#include "core/platform/HostDisplay.h"

namespace corvane
{
namespace
{
// JUCE's wrappers call the host (restarts, the program parameter's edit) from the
// calling thread when it is JUCE's message thread and queue the call to that thread
// otherwise. Under a VST3 host on Linux, JUCE 7 runs a message thread of the module's
// own until the host attaches its run loop to an open editor; a call from there races
// the host's own thread, up to a restart arriving after the host released the
// controller. The host's threads are never juce::Threads of this module (a host built
// on JUCE keeps its own copy's thread list).
bool messageThreadIsHosts() noexcept
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread() && juce::Thread::getCurrentThread() == nullptr;
}

enum : uint32_t
{
    latencyBit = 1,
    parameterInfoBit = 2,
    programBit = 4,
    nonParameterStateBit = 8
};

uint32_t bitsOf (const juce::AudioProcessor::ChangeDetails& d)
{
    return (d.latencyChanged ? latencyBit : 0u) | (d.parameterInfoChanged ? parameterInfoBit : 0u)
           | (d.programChanged ? programBit : 0u) | (d.nonParameterStateChanged ? nonParameterStateBit : 0u);
}

juce::AudioProcessor::ChangeDetails detailsOf (uint32_t bits)
{
    return juce::AudioProcessor::ChangeDetails()
        .withLatencyChanged ((bits & latencyBit) != 0)
        .withParameterInfoChanged ((bits & parameterInfoBit) != 0)
        .withProgramChanged ((bits & programBit) != 0)
        .withNonParameterStateChanged ((bits & nonParameterStateBit) != 0);
}
} // namespace

void HostDisplay::update (const juce::AudioProcessor::ChangeDetails& details)
{
    waiting.fetch_or (bitsOf (details));
    flush();
}

void HostDisplay::flush()
{
    if (waiting.load() == 0 || ! messageThreadIsHosts())
        return;

    if (const auto bits = waiting.exchange (0); bits != 0)
        processor.updateHostDisplay (detailsOf (bits));
}
} // namespace corvane
