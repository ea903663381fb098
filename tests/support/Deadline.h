#pragma once

namespace vamor::test
{
// How long a test waits for something that should come true. It only tells a
// hang from a slow pass: a niced test beside the load has waited over 30 s for
// a 900 ms timer and over 60 s for a paint.
inline constexpr int conditionDeadlineMs = 120000;
} // namespace vamor::test
