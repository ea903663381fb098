#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vamor::clap
{
// A parameter change made inside the plug-in, on its way to the host.
struct OutgoingParamEvent
{
    enum class Kind : uint8_t { value, gestureBegin, gestureEnd };

    Kind kind = Kind::value;
    int parameterIndex = 0;
    double plainValue = 0.0;
};

// Bounded lock-free queue: any thread may push (editor, host threads, the audio
// thread during MIDI learn), one thread at a time pops (process or flush, which
// CLAP never runs at the same time). Full means the event is dropped; the host
// still reads the current values on its next rescan.
class ClapEventQueue
{
public:
    static constexpr size_t capacity = 1024;

    ClapEventQueue() noexcept
    {
        for (size_t i = 0; i < capacity; ++i)
            cells[i].sequence.store (i, std::memory_order_relaxed);
    }

    bool push (const OutgoingParamEvent& e) noexcept
    {
        size_t pos = tail.load (std::memory_order_relaxed);
        for (;;)
        {
            auto& cell = cells[pos % capacity];
            const size_t seq = cell.sequence.load (std::memory_order_acquire);
            const auto diff = (intptr_t) seq - (intptr_t) pos;
            if (diff == 0)
            {
                if (tail.compare_exchange_weak (pos, pos + 1, std::memory_order_relaxed))
                {
                    cell.event = e;
                    cell.sequence.store (pos + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (diff < 0)
            {
                return false;
            }
            else
            {
                pos = tail.load (std::memory_order_relaxed);
            }
        }
    }

    bool pop (OutgoingParamEvent& out) noexcept
    {
        const size_t pos = head.load (std::memory_order_relaxed);
        auto& cell = cells[pos % capacity];
        const size_t seq = cell.sequence.load (std::memory_order_acquire);
        if ((intptr_t) seq - (intptr_t) (pos + 1) < 0)
            return false;
        out = cell.event;
        cell.sequence.store (pos + capacity, std::memory_order_release);
        head.store (pos + 1, std::memory_order_relaxed);
        return true;
    }

    bool isEmpty() const noexcept
    {
        const size_t pos = head.load (std::memory_order_relaxed);
        return (intptr_t) cells[pos % capacity].sequence.load (std::memory_order_acquire) - (intptr_t) (pos + 1) < 0;
    }

private:
    struct Cell
    {
        std::atomic<size_t> sequence { 0 };
        OutgoingParamEvent event;
    };

    std::array<Cell, capacity> cells;
    alignas (64) std::atomic<size_t> tail { 0 };
    alignas (64) std::atomic<size_t> head { 0 };
};
} // namespace vamor::clap
