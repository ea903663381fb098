#pragma once

#include <functional>

namespace vamor::test
{
// Runs the JUCE message loop on this (the message) thread until `condition`
// holds or `deadlineMs` has passed. Returns whether the condition held; the
// condition is checked before the first message and between messages.
bool pumpMessages (int deadlineMs, const std::function<bool()>& condition);
} // namespace vamor::test
