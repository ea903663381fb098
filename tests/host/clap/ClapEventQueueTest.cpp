/*
 * Tests the CLAP outgoing parameter-event queue. In the first test, four writer threads push
 * tagged events at once while the main thread pops them, and the test checks that nothing is lost
 * and that each writer's sequence arrives in order. In the second test, the queue is filled to
 * capacity, a further push must be refused, and popping one slot frees room for exactly one more
 * push, with order kept first in, first out.
 */
#include "formats/clap/ClapEventQueue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using vamor::clap::ClapEventQueue;
using vamor::clap::OutgoingParamEvent;

TEST (ClapEventQueue, ManyWritersOneReaderLoseNothingAndKeepEachWritersOrder)
{
    // Function-local static, so the writer lambdas can use it without capturing it.
    static ClapEventQueue queue;
    constexpr int writers = 4, perWriter = 20000;

    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back ([w]
        {
            for (int i = 0; i < perWriter; ++i)
                while (! queue.push ({ OutgoingParamEvent::Kind::value, w, (double) i }))
                    std::this_thread::yield();
        });

    std::vector<int> next (writers, 0);
    int received = 0;
    OutgoingParamEvent e;
    while (received < writers * perWriter)
    {
        if (! queue.pop (e))
        {
            std::this_thread::yield();
            continue;
        }
        ASSERT_GE (e.parameterIndex, 0);
        ASSERT_LT (e.parameterIndex, writers);
        // next[w] holds the sequence number expected next from writer w. A lost or reordered event
        // from one writer fails here, while interleaving across writers is allowed.
        ASSERT_EQ (e.plainValue, (double) next[(size_t) e.parameterIndex]++);
        ++received;
    }
    for (auto& t : threads)
        t.join();
    EXPECT_TRUE (queue.isEmpty());
    EXPECT_FALSE (queue.pop (e));
}

TEST (ClapEventQueue, AFullQueueRefusesAndRecovers)
{
    static ClapEventQueue queue;
    for (size_t i = 0; i < ClapEventQueue::capacity; ++i)
        ASSERT_TRUE (queue.push ({ OutgoingParamEvent::Kind::gestureBegin, (int) i, 0.0 }));
    EXPECT_FALSE (queue.push ({}));

    OutgoingParamEvent e;
    ASSERT_TRUE (queue.pop (e));
    EXPECT_EQ (e.parameterIndex, 0);
    EXPECT_EQ (e.kind, OutgoingParamEvent::Kind::gestureBegin);
    EXPECT_TRUE (queue.push ({ OutgoingParamEvent::Kind::gestureEnd, 9999, 0.0 }));
    for (size_t i = 1; i < ClapEventQueue::capacity; ++i)
        ASSERT_TRUE (queue.pop (e));
    ASSERT_TRUE (queue.pop (e));
    EXPECT_EQ (e.parameterIndex, 9999);
    EXPECT_TRUE (queue.isEmpty());
}
