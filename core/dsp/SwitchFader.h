#pragma once

#include <atomic>
#include <cstdint>

// Mutes the output around a state change so that it is never heard as a click.
//
// The message thread raises a switch number; the fader fades out over 5 ms and
// acknowledges that number once the output is silent. When the message thread
// marks the number applied, the fader holds silence and then fades in over 10 ms.
// After 0.25 s of silence without the change being applied it gives up on that
// number and opens again by itself.
//
// The three switch numbers are the only state shared between threads; everything
// else belongs to the audio thread. No locks, no allocation.
class SwitchFader
{
public:
    // Message thread.
    int requestSwitch() noexcept { return (int32_t) ((uint32_t) requestedSwitch.fetch_add (1) + 1u); }
    void markApplied (int number) noexcept { appliedSwitch.store (number); }
    int requested() const noexcept { return requestedSwitch.load(); }
    int applied() const noexcept { return appliedSwitch.load(); }
    int acknowledged() const noexcept { return acknowledgedSwitch.load(); }

    // Audio thread: takes one consistent pair of numbers for the coming block.
    void takeBlockCopies() noexcept;

    // Audio thread, for a block the host processed as bypassed: no ramp, the fader
    // is put straight to open, or to silent with the pending switch acknowledged.
    void jumpForBypassedBlock() noexcept;

    // Audio thread, or while no audio runs (a host's reset): the same jump, so the
    // output is open as after activation unless a switch is still pending.
    void reset() noexcept { jumpForBypassedBlock(); }

    // Audio thread: applies the fade in place. A sample rate not above 0 counts as 44100.
    void process (float* const* channels, int numChannels, int numSamples, double sampleRate,
                  int extraHoldSamples, double holdMs) noexcept;

    // Audio thread (and tests): the fade position, 0 silent .. 1 open.
    float getGain() const noexcept { return gain; }
    int getSettledSwitch() const noexcept { return settledSwitch; }

private:
    std::atomic<int32_t> requestedSwitch { 0 };
    std::atomic<int32_t> appliedSwitch { 0 };
    std::atomic<int32_t> acknowledgedSwitch { 0 };

    float gain = 1.0f;
    int32_t settledSwitch = 0;
    int64_t silentSamples = 0;
    int32_t holdSamples = 0;
    int32_t requestedCopy = 0;
    int32_t appliedCopy = 0;
    bool copiesValid = false;
};
