#pragma once

// The message loop of a program with JUCE set up once (JuceTestEnvironment.h).
#include "tests/support/Deadline.h"
#include "tests/support/JuceTestEnvironment.h"

#include <functional>

namespace vamor::test
{

// Runs the JUCE message loop on this (the message) thread until `condition`
// holds or `deadlineMs` has passed. Returns whether the condition held; the
// condition is checked before the first message and between messages.
bool pumpMessages (int deadlineMs, const std::function<bool()>& condition);

// Runs the message loop until every message posted before the call has been
// delivered (a marker posted now has come back), for at most `deadlineMs`.
// For checks that something asynchronous did not happen, or happened once.
bool dispatchPendingMessages (int deadlineMs = conditionDeadlineMs);

// Polls `condition` about every millisecond without running the message loop,
// until it holds or `deadlineMs` has passed: for what another thread does.
bool waitUntil (int deadlineMs, const std::function<bool()>& condition);
} // namespace vamor::test
