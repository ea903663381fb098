#pragma once

#include "tests/support/signing/UpdateSigning.h"

#include <functional>

namespace onlinetest
{
using namespace vamor::test;

// The message loop until done() or a generous deadline; returns done().
bool pumpUntil (const std::function<bool()>& done);

// The message loop for a while (for "nothing more happens" checks).
void pumpFor (int milliseconds);

// Removes every update-check key from the shared settings file.
void clearUpdateSettings();
} // namespace onlinetest
